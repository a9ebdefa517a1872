/*
 * Prepares an OpenSSL server context from a certificate chain and key file, and frees it with the
 * owning object.
 */
#include "service/http/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/core/Text.h"

namespace platform::net {
namespace {

// Takes the oldest entry off this thread's OpenSSL error queue.
std::string LastError() {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return text;
}

}  // namespace

std::unique_ptr<TlsContext> TlsContext::Load(const std::string& certificateFile, const std::string& keyFile,
                                             std::string& error) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) {
    error = "TLS could not start: " + LastError();
    return nullptr;
  }
  // Owned from here, so the failing returns below free the context.
  std::unique_ptr<TlsContext> loaded(new TlsContext(context));
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
    error = Cat("Cannot read the TLS certificate ", certificateFile, ": ", LastError());
    return nullptr;
  }
  // The key comes after the certificate because the check compares it with the one already loaded.
  if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    error = Cat("Cannot use the TLS key ", keyFile, ": ", LastError());
    return nullptr;
  }
  return loaded;
}

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

}  // namespace platform::net
