#pragma once

// A code-signing world made at run time with the real tools: openssl makes a root and a
// code-signing certificate under it, osslsigncode signs a small PE file with it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host_spawn.h"

namespace rovendal::update::testing {

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs a host tool; the test fails with its output when it does not end with 0.
inline void run_tool(const std::string& program, const std::vector<std::string>& arguments) {
  platform::HostCommand command{program, arguments, {"PATH=/usr/bin:/bin"}, std::nullopt};
  auto outcome = platform::run_host_command(command);
  ASSERT_TRUE(outcome.ok()) << program << ": " << outcome.error().full_text();
  ASSERT_EQ(outcome->exit_code, 0)
      << program << " " << (arguments.empty() ? "" : arguments[0]) << "\n"
      << outcome->standard_output << outcome->standard_error;
}

// A minimal 64-bit Windows program: DOS header, PE header, one code section with a "ret".
inline std::string small_pe_file(char payload = '\xC3') {
  std::string image(0x400, '\0');
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    image[at] = static_cast<char>(v & 0xFF);
    image[at + 1] = static_cast<char>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      image[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  image[0] = 'M';
  image[1] = 'Z';
  put32(0x3C, 0x40);
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  const std::size_t coff = 0x44;
  put16(coff, 0x8664);     // x64
  put16(coff + 2, 1);      // one section
  put16(coff + 16, 240);   // optional header size
  put16(coff + 18, 0x22);  // executable, large-address aware
  const std::size_t optional = coff + 20;
  put16(optional, 0x20B);            // PE32+
  put32(optional + 16, 0x1000);      // entry point
  put32(optional + 24, 0x40000000);  // image base (low half)
  put32(optional + 28, 0x1);         // image base (high half)
  put32(optional + 32, 0x1000);      // section alignment
  put32(optional + 36, 0x200);       // file alignment
  put16(optional + 48, 6);           // subsystem version
  put32(optional + 56, 0x2000);      // image size
  put32(optional + 60, 0x200);       // headers size
  put16(optional + 68, 3);           // console
  put32(optional + 108, 16);         // data directories
  const std::size_t section = optional + 240;
  image.replace(section, 5, ".text");
  put32(section + 8, 0x200);        // virtual size
  put32(section + 12, 0x1000);      // virtual address
  put32(section + 16, 0x200);       // raw size
  put32(section + 20, 0x200);       // raw data
  put32(section + 36, 0x60000020);  // code, execute, read
  image[0x200] = payload;
  return image;
}

// A root and a code-signing certificate under it, in `folder`.
class CodeSigning {
 public:
  explicit CodeSigning(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    write_bytes(folder_ + "/ext.cnf",
                "[root]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                "subjectKeyIdentifier=hash\n"
                "[signer]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\n"
                "authorityKeyIdentifier=keyid\n");
  }

  // A self-signed root named `name`, as "{name}.pem" and "{name}.key".
  void make_root(const std::string& name) {
    run_tool(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path(name + ".key"), "-out",
         path(name + ".pem"), "-days", "3", "-subj", "/CN=" + name + " Code Root", "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  }

  // A code-signing certificate `name` issued by `root`, with the subject given in OpenSSL's
  // "/C=../O=../CN=.." form.
  void make_signer(const std::string& name, const std::string& root, const std::string& subject) {
    run_tool("/usr/bin/openssl",
             {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path(name + ".key"), "-out",
              path(name + ".csr"), "-subj", subject, "-utf8"});
    run_tool("/usr/bin/openssl",
             {"x509", "-req", "-in", path(name + ".csr"), "-CA", path(root + ".pem"), "-CAkey",
              path(root + ".key"), "-CAcreateserial", "-out", path(name + ".pem"), "-days", "3",
              "-extfile", path("ext.cnf"), "-extensions", "signer"});
  }

  // `unsigned_bytes` signed by `signer`.
  std::string sign(const std::string& unsigned_bytes, const std::string& signer) {
    const std::string in = path("unsigned.exe");
    const std::string out = path("signed.exe");
    write_bytes(in, unsigned_bytes);
    std::filesystem::remove(out);
    run_tool("/usr/bin/osslsigncode",
             {"sign", "-certs", path(signer + ".pem"), "-key", path(signer + ".key"), "-h",
              "sha256", "-in", in, "-out", out});
    return read_bytes(out);
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

}  // namespace rovendal::update::testing
