// Running real programs on files from the tests: a temporary folder, files
// in it, and a command's exit status and output.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rtkgener.h"

namespace unipeer {

inline bool Installed(const std::string& vp_Check) {
  return std::system((vp_Check + " >/dev/null 2>&1").c_str()) == 0;
}

class Folder {
 public:
  Folder() {
    char t[] = "/tmp/textcodec_XXXXXX";
    dir_ = mkdtemp(t) != nullptr ? t : "";
  }
  ~Folder() {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::vector<u8>& bytes) const {
    std::ofstream f(Path(name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<u8> Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
  }
  // Runs a shell command in the folder: exit status and output.
  std::pair<int, std::string> Run(const std::string& cmd) const {
    FILE* p = popen(("cd " + dir_ + " && " + cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) return {-1, "popen failed"};
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }
  // Runs a Python script (text) in the folder.
  std::pair<int, std::string> Python(const std::string& script) const {
    std::ofstream(Path("check.py")) << script;
    return Run("python3 check.py");
  }

 private:
  std::string dir_;
};

}  // namespace unipeer
