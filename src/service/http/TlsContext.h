#pragma once
// The service's certificate and key for HTTPS (OpenSSL), TLS 1.2 at least.
#include <memory>
#include <string>

struct ssl_ctx_st;

namespace platform::net {

class TlsContext {
 public:
  // Null with `error` set when the files do not load or do not match.
  static std::unique_ptr<TlsContext> Load(const std::string& certificateFile, const std::string& keyFile,
                                          std::string& error);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  ssl_ctx_st* Native() const { return context_; }

 private:
  explicit TlsContext(ssl_ctx_st* context) : context_(context) {}
  ssl_ctx_st* context_;
};

}  // namespace platform::net
