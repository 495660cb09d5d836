// The same random sequences of file calls on the volume and on a directory
// of the host file system give the same results, errors and contents.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ffsrig.h"

namespace {

// Runs one random sequence of calls in parallel on the flash volume and on a temporary host
// directory, and requires equal results, error numbers and contents after each step. Each record
// pairs the two descriptors of one open file, so a call picked at random can be made on both
// sides. Where the file system deliberately behaves differently, as with a second writer, renaming
// onto an existing name or seeking in an empty file, the test checks the fixed result or adapts
// the host call. Remounts in between and at the end compare what was stored in flash.
struct Fd {
  int ffs = -1;
  int host = -1;
  u32 acc = 0;  // O_RDONLY_FFS, O_WRONLY_FFS or O_RDWR_FFS
  std::string name;
  bool append = false;
};

class FfsDiff : public ::testing::TestWithParam<u32> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ffsr_Boot());
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/ffsdiffXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // A failed assertion can leave a sequence early with host files still open; records closed
    // normally hold -1 and are skipped.
    for (Fd& f : fds_) {
      if (f.host >= 0) close(f.host);
    }
    ffsr_Shutdown();
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string path(const std::string& n) { return dir_ + "/" + n; }
  // Size of the host's file, or -1 when it does not exist. Callers also use the sign as the test
  // for existence.
  long hostSize(const std::string& n) {
    struct stat st {};
    if (stat(path(n).c_str(), &st) != 0) return -1;
    return st.st_size;
  }
  // Looks only at open records that still carry the name. One whose file was unlinked has an empty
  // name and does not block a new writer.
  bool openForWrite(const std::string& n) {
    for (Fd& f : fds_) {
      if (f.ffs >= 0 && f.name == n && f.acc != O_RDONLY_FFS) return true;
    }
    return false;
  }
  // The file system answers 13 where the host says EBADF; other error numbers are expected to be
  // the same on both sides.
  static int hostErr(int e) { return e == EBADF ? 13 : e; }

  // Closed records stay in fds_ with both descriptors at -1. A failing ASSERT leaves only this
  // function, not the test that called it.
  void closeAll() {
    for (Fd& f : fds_) {
      if (f.ffs < 0) continue;
      ASSERT_EQ(ffsr_Close(f.ffs), 0);
      close(f.host);
      f.ffs = f.host = -1;
    }
  }

  // For each name the file must exist on both sides or on neither, and then hold the same bytes.
  // Open files that lost their name cannot be reached this way.
  void compareAll(const char* where) {
    for (const char* n : kNames) {
      std::string got, want;
      bool ffs = ffsr_ReadAll(n, &got);
      long sz = hostSize(n);
      ASSERT_EQ(ffs, sz >= 0) << where << " " << n;
      if (sz < 0) continue;
      want.resize(static_cast<size_t>(sz));
      int h = open(path(n).c_str(), O_RDONLY);
      ASSERT_EQ(read(h, want.data(), want.size()), sz);
      close(h);
      ASSERT_EQ(got, want) << where << " " << n;
    }
  }

  // With just four names, random calls often meet on the same file, which brings up second
  // writers, renames onto existing names and unlinks of open files.
  static constexpr const char* kNames[] = {"alpha", "beta", "gamma", "delta"};
  std::string dir_;
  std::vector<Fd> fds_;
};

TEST_P(FfsDiff, RandomSequence) {
  // The seed fixes the sequence, so a failing parameter can be run again, with FFSDIFF_TRACE set
  // to print its calls.
  std::mt19937 rng(GetParam());
  auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
  bool trace = std::getenv("FFSDIFF_TRACE") != nullptr;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    // The draw is 0 to 101 and the ranges below act as weights: 0-17 open, 18-27 close, 28-49
    // write, 50-69 read, 70-84 seek, 85-89 ftruncate, 90-94 unlink, 95-99 rename, 100-101 remount.
    u32 op = pick(102);
    // Indexes of the records still open, rebuilt each step because closed ones are never removed
    // from fds_.
    std::vector<size_t> open;
    for (size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i].ffs >= 0) open.push_back(i);
    }
    if (op >= 100) {
      // Every record closed, then the volume mounted again from flash.
      if (trace) printf("%d remount\n", step);
      closeAll();
      compareAll("before a remount");
      ASSERT_EQ(ffsr_Remount(), 1);
      compareAll("after a remount");
      continue;
    }
    // With nothing open, every draw below 100 becomes an open. The later branches therefore always
    // have a record to choose from.
    if (op < 18 || open.empty()) {
      std::string n = kNames[pick(4)];
      u32 acc = pick(3);
      u32 fl = acc;
      if (pick(2)) fl |= O_CREAT_FFS;
      if (pick(5) == 0) fl |= O_EXCL_FFS;
      if (acc != O_RDONLY_FFS && pick(4) == 0) fl |= O_TRUNC_FFS;
      if (acc != O_RDONLY_FFS && pick(4) == 0) fl |= O_APPEND_FFS;
      // At most eight records are open at once; the step is dropped on both sides, so they stay in
      // step.
      if (open.size() >= 8) continue;
      bool exists = hostSize(n) >= 0;
      int hfl = (acc == 0 ? O_RDONLY : acc == 1 ? O_WRONLY : O_RDWR) |
                (fl & O_CREAT_FFS ? O_CREAT : 0) | (fl & O_EXCL_FFS ? O_EXCL : 0) |
                (fl & O_TRUNC_FFS ? O_TRUNC : 0) | (fl & O_APPEND_FFS ? O_APPEND : 0);
      int f = ffsr_Open(n.c_str(), fl);
      if (trace) printf("%d open %s fl=%x -> %d\n", step, n.c_str(), fl, f);
      // A create with O_EXCL on an existing name is left to the host comparison below, since there
      // the existing file is the expected error and not the second writer.
      if (exists && acc != O_RDONLY_FFS && openForWrite(n) &&
          !((fl & O_CREAT_FFS) && (fl & O_EXCL_FFS))) {
        // One writer at a time.
        ASSERT_EQ(f, -1);
        ASSERT_EQ(ffsr_Errno(), 13);
        continue;
      }
      // The :: is needed because the local vector named open hides the function.
      int h = ::open(path(n).c_str(), hfl, 0600);
      // Saved at once, before the assertion in between can run code that changes errno.
      int herr = errno;
      ASSERT_EQ(f >= 0, h >= 0) << n << " flags " << fl;
      if (h < 0) {
        ASSERT_EQ(ffsr_Errno(), herr);
        continue;
      }
      // An append opener starts at the end of the file.
      if (fl & O_APPEND_FFS) lseek(h, 0, SEEK_END);
      fds_.push_back({f, h, acc, n, (fl & O_APPEND_FFS) != 0});
      continue;
    }
    // The reference stays valid because no branch below adds to fds_.
    Fd& d = fds_[open[pick(static_cast<u32>(open.size()))]];
    if (op < 28) {
      if (trace) printf("%d close %d\n", step, d.ffs);
      ASSERT_EQ(ffsr_Close(d.ffs), 0);
      close(d.host);
      d.ffs = d.host = -1;
    } else if (op < 50) {
      // Access is checked against the modes of all records of the file.
      if (d.acc == O_RDONLY_FFS) continue;
      u32 len = pick(4) == 0 ? pick(1200) : pick(300);
      std::string buf(len, '\0');
      for (char& c : buf) c = static_cast<char>(rng());
      s32 r = ffsr_Write(d.ffs, buf.data(), len);
      if (trace) printf("%d write %d len=%u -> %d\n", step, d.ffs, len, r);
      ssize_t hr = write(d.host, buf.data(), len);
      if (hr < 0) {
        ASSERT_EQ(r, -1);
        ASSERT_EQ(ffsr_Errno(), hostErr(errno));
      } else {
        ASSERT_EQ(r, hr);
      }
    } else if (op < 70) {
      if (d.acc == O_WRONLY_FFS) continue;
      // The length may be 0 or reach past the end of the file, so short counts are compared too,
      // and then only the bytes actually read.
      u32 len = pick(900);
      std::string a(len, '\0'), b(len, '\0');
      s32 r = ffsr_Read(d.ffs, a.data(), len);
      if (trace) printf("%d read %d len=%u -> %d\n", step, d.ffs, len, r);
      ssize_t hr = read(d.host, b.data(), len);
      if (hr < 0) {
        ASSERT_EQ(r, -1);
        ASSERT_EQ(ffsr_Errno(), hostErr(errno));
      } else {
        ASSERT_EQ(r, hr);
        ASSERT_EQ(a.substr(0, static_cast<size_t>(hr)), b.substr(0, static_cast<size_t>(hr)));
      }
    } else if (op < 85) {
      s32 whence = static_cast<s32>(pick(3));
      // Two times in three the offset is 0 to 2999; otherwise 3500 is taken off, giving -3500 to
      // -501, which often leads before the start of the file.
      s32 off = static_cast<s32>(pick(3000)) - (pick(3) == 0 ? 3500 : 0);
      struct stat st {};
      // Taken before the seek, because the two rules for empty files below depend on it.
      ASSERT_EQ(fstat(d.host, &st), 0);
      long size = st.st_size;
      s32 r = ffsr_Lseek(d.ffs, off, whence);
      if (trace) printf("%d seek %d %d %d size=%ld -> %d\n", step, d.ffs, off, whence, size, r);
      if (size == 0 && off < 0) {
        // An empty file refuses every backward move.
        ASSERT_EQ(r, -1);
        ASSERT_EQ(ffsr_Errno(), 22);
        continue;
      }
      // If an earlier seek left the host at 500, moving 100 from the current position would give
      // 600 there but 100 on the volume. Asking the host for an absolute seek makes both 100.
      if (size == 0) whence = SEEK_SET;  // an empty file counts from its start
      off_t hr = lseek(d.host, off, whence);
      if (hr < 0) {
        ASSERT_EQ(r, -1);
        ASSERT_EQ(ffsr_Errno(), errno);
      } else {
        ASSERT_EQ(r, hr);
      }
    } else if (op < 90) {
      // Any record may set the length; growing by thousands of bytes moves
      // the old last sector out of the cache.
      u32 len = pick(3) == 0 ? pick(16000) : pick(3000);
      if (trace) printf("%d ftruncate %d %u\n", step, d.ffs, len);
      ASSERT_EQ(ffsr_Ftruncate(d.ffs, len), 0);
      // The host refuses ftruncate on a read-only descriptor, so the same file is opened again for
      // writing. Going through /proc/self/fd reaches it even after it was renamed or unlinked.
      int w = ::open(("/proc/self/fd/" + std::to_string(d.host)).c_str(), O_WRONLY);
      ASSERT_GE(w, 0);
      ASSERT_EQ(ftruncate(w, len), 0);
      close(w);
    } else if (op < 95) {
      std::string n = kNames[pick(4)];
      s32 r = ffsr_Unlink(n.c_str());
      if (trace) printf("%d unlink %s -> %d\n", step, n.c_str(), r);
      int hr = unlink(path(n).c_str());
      ASSERT_EQ(r, hr);
      if (hr < 0) {
        ASSERT_EQ(ffsr_Errno(), errno);
      } else {
        for (Fd& f : fds_) {
          if (f.name == n) f.name.clear();  // the open file has no name now
        }
      }
    } else {
      std::string a = kNames[pick(4)], b = kNames[pick(4)];
      s32 r = ffsr_Rename(a.c_str(), b.c_str());
      if (trace) printf("%d rename %s %s -> %d\n", step, a.c_str(), b.c_str(), r);
      // The host would replace the target without an error, so it is not called here and both
      // files stay. This also covers a and b being the same existing name.
      if (hostSize(a) >= 0 && hostSize(b) >= 0) {
        // An existing name is never replaced.
        ASSERT_EQ(r, -1) << a << " -> " << b;
        ASSERT_EQ(ffsr_Errno(), EEXIST);
        continue;
      }
      int hr = rename(path(a).c_str(), path(b).c_str());
      ASSERT_EQ(r, hr) << a << " -> " << b;
      if (hr < 0) {
        ASSERT_EQ(ffsr_Errno(), errno);
      }
      if (hr == 0) {
        // The order of the two loops matters: if records of a were renamed to b first, the
        // clearing loop would then wipe their names as well.
        for (Fd& f : fds_) {
          if (f.name == b) f.name.clear();
        }
        for (Fd& f : fds_) {
          if (f.name == a) f.name = b;
        }
      }
    }
  }
  closeAll();
  // The first comparison covers what the calls left behind, the second what a new mount finds in
  // flash; the label tells which one failed.
  compareAll("after the sequence");
  ASSERT_EQ(ffsr_Remount(), 1);
  compareAll("after a remount");
}

// The upper bound is excluded, so this gives 40 sequences with seeds 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, FfsDiff, ::testing::Range(1u, 41u));

}  // namespace
