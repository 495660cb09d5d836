// The same random sequences of directory calls (mkdir, rmdir, rename,
// unlink, file creation, stat, opendir/readdir, chdir/getcwd) on the volume
// and on a scratch directory of the host give the same results and errors.
// Expected differences: a rename onto an existing name is refused with 17
// where the host may replace it, and a rename of a missing name fails as its stat
// does, whatever the new name; a directory that is the current one is
// busy (16); a directory that is not empty is 17 where the host says 39;
// getcwd ends with "/"; links are not compared (the volume has quotas).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ffsrig.h"

namespace {

std::vector<std::string> HostList(const std::string& path) {
  std::vector<std::string> out;
  ::DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return {"<" + std::to_string(errno) + ">"};
  while (struct ::dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") out.push_back(n);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> FfsList(const std::string& path) {
  std::vector<std::string> out;
  tffs::DIR* d = tffs::opendir(path.c_str());
  if (d == nullptr) return {"<" + std::to_string(tffs::errnoFFS()) + ">"};
  while (tffs::dirent* e = tffs::readdir(d)) out.push_back(e->d_name);
  tffs::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

int HostErr(int e) { return e == ENOTEMPTY ? 17 : e; }

class FfsDirDiff : public ::testing::TestWithParam<u32> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ffsr_Boot());
    char tmpl[] = "/tmp/ffsdirdiffXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(::mkdir((root_ + "/app").c_str(), 0777), 0);
    char buf[PATH_MAX];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    saved_ = buf;
    ASSERT_EQ(::chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(saved_.c_str()), 0);
    ffsr_Shutdown();
    std::string cmd = "rm -rf '" + root_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // Host path of a volume path: absolute ones under the scratch root,
  // relative ones as they stand (the host's current directory follows).
  std::string Host(const std::string& p) const { return p[0] == '/' ? root_ + p : p; }

  std::string root_, saved_;
};

TEST_P(FfsDirDiff, RandomSequence) {
  std::mt19937 rng(GetParam());
  auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
  const char* kNames[] = {"a", "b", "c"};
  std::string cwd;  // our current directory below /app, "" at /app's level
  bool haveCwd = false;
  auto randomPath = [&] {
    std::string rel;
    u32 depth = 1 + pick(3);
    for (u32 i = 0; i < depth; ++i) rel += std::string(i ? "/" : "") + kNames[pick(3)];
    if (haveCwd && pick(2)) {
      if (pick(4) == 0) return "./" + rel;
      if (pick(4) == 0 && !cwd.empty()) return "../" + cwd.substr(cwd.rfind('/') + 1) + "/" + rel;
      return rel;
    }
    return std::string(pick(2) ? "/app/" : "/app//") + rel;
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    u32 op = pick(9);
    std::string p = randomPath();
    std::string hp = Host(p);
    tffsal_SetErrno(0);
    errno = 0;
    int ours = 0, host = 0, oe = 0, he = 0;
    auto run = [&](int o, int h) {
      ours = o;
      oe = o < 0 ? tffs::errnoFFS() : 0;
      host = h;
      he = h < 0 ? HostErr(errno) : 0;
    };
    switch (op) {
      case 0:
        run(tffs::mkdir(p.c_str(), 0x1FF), ::mkdir(hp.c_str(), 0777));
        break;
      case 1: {
        int o = tffs::rmdir(p.c_str());
        int e = o < 0 ? tffs::errnoFFS() : 0;
        if (e == 16) continue;  // our current directory: busy here, allowed there
        ours = o;
        oe = e;
        host = ::rmdir(hp.c_str());
        he = host < 0 ? HostErr(errno) : 0;
        break;
      }
      case 2: {
        std::string q = randomPath();
        struct ::stat st;
        bool targetExists = ::stat(Host(q).c_str(), &st) == 0;
        bool sourceExists = ::stat(hp.c_str(), &st) == 0;
        int sourceErr = errno;
        int o = tffs::renameFFS(p.c_str(), q.c_str());
        int e = o < 0 ? tffs::errnoFFS() : 0;
        if (!sourceExists) {
          // The old name is looked at first here; the host may report the new one.
          EXPECT_EQ(e, sourceErr) << p << " -> " << q;
          continue;
        }
        if (e == 17 && targetExists) continue;  // refused here, may replace there
        ours = o;
        oe = e;
        host = ::rename(hp.c_str(), Host(q).c_str());
        he = host < 0 ? HostErr(errno) : 0;
        if (host == 0 && hp == Host(q)) he = 0;
        break;
      }
      case 3:
        run(tffs::unlink(p.c_str()), ::unlink(hp.c_str()));
        break;
      case 4: {
        int o = tffs::openFFS(p.c_str(), O_CREAT_FFS | O_WRONLY_FFS, 0x1C0);
        int h = ::open(hp.c_str(), O_CREAT | O_WRONLY, 0600);
        run(o, h);
        if (o >= 0) {
          ASSERT_EQ(tffs::writeFFS(o, "xy", 2), 2);
          tffs::closeFFS(o);
        }
        if (h >= 0) {
          ASSERT_EQ(::write(h, "xy", 2), 2);
          ::close(h);
        }
        if ((o < 0) != (h < 0)) break;
        ours = host = 0;
        break;
      }
      case 5: {
        struct tffs::stat st {};
        struct ::stat hs;
        int o = tffs::stat(p.c_str(), &st);
        int h = ::stat(hp.c_str(), &hs);
        run(o, h);
        if (o == 0 && h == 0) {
          EXPECT_EQ((st.st_mode & 0x4000) != 0, S_ISDIR(hs.st_mode)) << p;
          if (!S_ISDIR(hs.st_mode)) {
            EXPECT_EQ(st.st_size, hs.st_size) << p;
          }
        }
        break;
      }
      case 6:
        EXPECT_EQ(FfsList(p), HostList(hp)) << p;
        continue;
      case 7: {
        int o = tffs::chdir(p.c_str());
        int h = ::chdir(hp.c_str());
        run(o, h);
        if (o == 0) {
          char buf[300];
          ASSERT_NE(tffs::getcwd(buf, sizeof buf), nullptr);
          char hb[PATH_MAX];
          ASSERT_NE(::getcwd(hb, sizeof hb), nullptr);
          EXPECT_EQ(std::string(buf), std::string(hb).substr(root_.size()) + "/");
          std::string c = buf;
          cwd = c.substr(5, c.size() - 6);  // under "/app/", without the last "/"
          haveCwd = true;
        }
        break;
      }
      default:
        // Back to the level of volume names.
        ASSERT_EQ(tffs::chdir("/"), 0);
        ASSERT_EQ(::chdir(root_.c_str()), 0);
        haveCwd = false;
        cwd.clear();
        continue;
    }
    ASSERT_EQ(ours < 0, host < 0) << "op " << op << " " << p << " ours " << oe << " host " << he;
    EXPECT_EQ(oe, he) << "op " << op << " " << p;
  }
  ASSERT_EQ(tffs::chdir("/"), 0);
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  for (const char* d : {"/app", "/app/a", "/app/b", "/app/c", "/app/a/b", "/app/b/c"}) {
    EXPECT_EQ(FfsList(d), HostList(Host(d))) << d;
  }
  ASSERT_EQ(ffsr_Remount(), 1);
  EXPECT_EQ(FfsList("/app"), HostList(Host("/app")));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FfsDirDiff, ::testing::Range(1u, 9u));

}  // namespace
