/*
 * Creates the server's self-signed TLS certificate with its key, and reads back the names a
 * certificate is valid for. ensure_certificate() checks the extra names, stops if both files
 * exist, and otherwise builds the key and certificate in memory, signs, and writes two PEM files.
 * OpenSSL objects sit in unique_ptr aliases, so the exceptions thrown by ssl_fail() release them.
 */
#include "tls.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "options.h"

namespace cloud {

namespace {

// The free function is a template argument, so the deleter has no state and the pointers stay
// plain-pointer sized.
template <auto F>
struct Deleter {
  template <class T>
  void operator()(T* p) const { F(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

[[noreturn]] void ssl_fail(const char* what) {
  throw std::runtime_error(std::string("certificate: ") + what + " failed");
}

bool is_ip(const std::string& s) {
  unsigned char buf[16];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

// Names go into an OpenSSL config string, so only plain host-name characters pass.
bool is_host_name(const std::string& s) {
  if (s.empty() || s.size() > 253 || s.front() == '.' || s.front() == '-') return false;
  for (char c : s)
    if (!(std::isalnum((unsigned char)c) || c == '-' || c == '.')) return false;
  return true;
}

std::string bio_text(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  return std::string(data, size_t(n));
}

void add_ext(X509* x, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate. The "hash" value is computed from the subject's
  // public key, so the key must be set before add_ext() is called for it.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) ssl_fail("extension");
  // X509_add_ext stores a copy, so the extension is still ours to free.
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
}

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

}  // namespace

bool ensure_certificate(const std::string& cert_path, const std::string& key_path,
                        const std::vector<std::string>& extra_sans) {
  std::string san = "DNS:localhost,IP:127.0.0.1";
  for (auto& name : extra_sans) {
    if (is_ip(name)) san += ",IP:" + name;
    else if (is_host_name(name)) san += ",DNS:" + name;
    else throw std::runtime_error("--san " + name + ": not a host name or IP address");
  }
  // Names are checked before this, so a bad one fails even when the files exist. An existing pair
  // is kept as it is and gains no new names; if just one file is there, both are written anew.
  if (exists(cert_path) && exists(key_path)) return false;

  PKey key(EVP_EC_gen("P-256"));
  if (!key) ssl_fail("key generation");
  Cert x(X509_new());
  if (!x) ssl_fail("X509_new");
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(x.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) ssl_fail("RAND_bytes");
  // Clearing the top bit keeps the number positive in its DER form without an extra leading byte.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
  BN_free(bn);
  // Starting an hour back lets clients with a slightly slow clock accept a new certificate.
  X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(x.get(), key.get());
  X509_NAME* name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Zorvat"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zorvat-cloud"), -1, -1,
                             0);
  X509_set_issuer_name(x.get(), name);
  // CA:TRUE lets players name this very file as their CA file.
  add_ext(x.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_ext(x.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_ext(x.get(), NID_ext_key_usage, "serverAuth");
  add_ext(x.get(), NID_subject_key_identifier, "hash");
  add_ext(x.get(), NID_subject_alt_name, san);
  // The signature covers all fields and extensions, so nothing may be changed after it.
  if (X509_sign(x.get(), key.get(), EVP_sha256()) == 0) ssl_fail("signing");

  Bio kb(BIO_new(BIO_s_mem())), cb(BIO_new(BIO_s_mem()));
  if (!kb || !cb) ssl_fail("BIO_new");
  if (PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) ssl_fail("key PEM");
  if (PEM_write_bio_X509(cb.get(), x.get()) != 1) ssl_fail("certificate PEM");
  std::string key_pem = bio_text(kb.get());
  write_file_atomic(key_path, key_pem, 0600);
  // Unlike a plain memset on a dying string, this wipe is not optimised away.
  OPENSSL_cleanse(key_pem.data(), key_pem.size());
  write_file_atomic(cert_path, bio_text(cb.get()), 0644);
  return true;
}

// A file that can't be opened or parsed, or has no alternative names, gives an empty list, not an
// error.
std::vector<std::string> certificate_names(const std::string& cert_path) {
  std::vector<std::string> out;
  FILE* f = std::fopen(cert_path.c_str(), "r");
  if (!f) return out;
  Cert x(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  if (!x) return out;
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x.get(), NID_subject_alt_name, nullptr, nullptr));
  if (!names) return out;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    GENERAL_NAME* g = sk_GENERAL_NAME_value(names, i);
    if (g->type == GEN_DNS) {
      out.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(g->d.dNSName)),
                       ASN1_STRING_length(g->d.dNSName));
    } else if (g->type == GEN_IPADD) {
      // Addresses are stored as raw bytes, 4 for IPv4 and 16 for IPv6. The zeroed buffer turns any
      // other length into an empty string.
      char buf[INET6_ADDRSTRLEN] = {};
      int len = ASN1_STRING_length(g->d.iPAddress);
      const unsigned char* p = ASN1_STRING_get0_data(g->d.iPAddress);
      if (len == 4) inet_ntop(AF_INET, p, buf, sizeof buf);
      else if (len == 16) inet_ntop(AF_INET6, p, buf, sizeof buf);
      out.emplace_back(buf);
    }
  }
  GENERAL_NAMES_free(names);
  return out;
}

}  // namespace cloud
