#pragma once
// A self-signed certificate for 127.0.0.1 made with the openssl tool in a temporary directory, so
// tests can run the service over HTTPS and the client can verify it. Empty paths when openssl is
// missing or fails.
#include <filesystem>
#include <string>

#include "support/Process.h"

namespace testing_support {

class TestCertificate {
 public:
  TestCertificate() {
    directory_ = std::filesystem::temp_directory_path() /
                 ("quellan-tls-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
                  std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    const std::string certificate = (directory_ / "cert.pem").string();
    const std::string key = (directory_ / "key.pem").string();
    const CommandResult made = RunCommand(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + certificate + "' 2>&1",
        30);
    if (made.exitCode == 0 && std::filesystem::exists(certificate)) {
      certificate_ = certificate;
      key_ = key;
    }
  }
  ~TestCertificate() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  bool Made() const { return !certificate_.empty(); }
  const std::string& Certificate() const { return certificate_; }  // also the client's authority
  const std::string& Key() const { return key_; }

 private:
  std::filesystem::path directory_;
  std::string certificate_;
  std::string key_;
};

}  // namespace testing_support
