// The WebSocket client on Boost.Beast, over TCP or TLS (the system's certificates or a
// file's, checked against the server's name; a refusal says what is wrong with it).
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <sys/stat.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>
#ifdef IRONPIT_TLS
#include <arpa/inet.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <map>
#include <mutex>
#endif

#include "net/web/web_client.hpp"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

#ifdef IRONPIT_TLS
// One context for each set of authorities trusted: the system's ("") or a file's.
asio::ssl::context& tls_context(const std::string& ca_file) {
  // Contexts stay in the map once built, so the reference returned remains good for the streams
  // made from it, and links with the same authorities share one.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<asio::ssl::context>> contexts;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& c = contexts[ca_file];
  if (!c) {
    c = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    if (ca_file.empty())
      c->set_default_verify_paths();
    else
      c->load_verify_file(ca_file);
    // With this the handshake itself fails on a certificate that does not verify; the callback set
    // in secure() only notes why.
    c->set_verify_mode(asio::ssl::verify_peer);
  }
  return *c;
}

// A name out of a certificate for a message: printable ASCII, the rest as \xNN, and
// not too long.
std::string shown_name(const unsigned char* bytes, int size) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  constexpr int most = 80;
  for (int i = 0; i < size && i < most; ++i) {
    const unsigned char b = bytes[i];
    // The backslash is escaped too, so a name that contains the text \x0a cannot be mistaken for a
    // real newline, which is shown as \x0a: high half 0, low half 10, the digit a.
    if (b >= 0x20 && b < 0x7f && b != '\\') {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  // The limit is on bytes read, not characters written: 80 bytes that all need escaping come out
  // as 320 characters.
  if (size > most) out += "...";
  return out;
}

// The names a certificate is for: its DNS names and addresses, else its common name.
std::string certificate_names(X509* cert) {
  std::string names;
  int count = 0;
  const auto add = [&](const std::string& name) {
    // Names past the fourth are counted but not added: a certificate with six shows four and then
    // the dots added at the end.
    if (++count > 4) return;
    names += (names.empty() ? "" : ", ") + name;
  };
  // This call hands over a newly allocated list, or null when the certificate has no such names;
  // the list must be freed below.
  if (auto* alt = static_cast<GENERAL_NAMES*>(
          X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
    for (int i = 0; i < sk_GENERAL_NAME_num(alt); ++i) {
      const GENERAL_NAME* n = sk_GENERAL_NAME_value(alt, i);
      if (n->type == GEN_DNS) {
        add(shown_name(ASN1_STRING_get0_data(n->d.dNSName), ASN1_STRING_length(n->d.dNSName)));
      } else if (n->type == GEN_IPADD) {
        const int length = ASN1_STRING_length(n->d.iPAddress);
        char text[INET6_ADDRSTRLEN] = {};
        // Only 4 bytes (IPv4) or 16 (IPv6) make an address. Another length is skipped, since
        // inet_ntop would read as many bytes as the family needs, whatever the field holds.
        if ((length == 4 || length == 16) &&
            inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(n->d.iPAddress), text,
                      sizeof text) != nullptr)
          add(text);
      }
    }
    GENERAL_NAMES_free(alt);
  }
  // The common name is used only when the list above gave nothing to show.
  if (names.empty()) {
    X509_NAME* subject = X509_get_subject_name(cert);
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at >= 0) {
      const ASN1_STRING* cn = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at));
      add(shown_name(ASN1_STRING_get0_data(cn), ASN1_STRING_length(cn)));
    }
  }
  if (count > 4) names += ", ...";
  return names.empty() ? "no name" : names;
}

// What is wrong with a certificate, in the user's words.
std::string certificate_fault(long error, const std::string& names) {
  // Faults with the same remedy share one text: the first group is about who signed the
  // certificate, which another authority file can settle. The names matter only for a mismatch.
  switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
      return "not trusted (self-signed, or signed by an authority this machine does not trust; "
             "--ca-file=FILE names one)";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return "issued for another name (" + names + ")";
    case X509_V_ERR_CERT_HAS_EXPIRED: return "expired";
    case X509_V_ERR_CERT_NOT_YET_VALID: return "not yet valid";
    default: return std::string("refused: ") + X509_verify_cert_error_string(error);
  }
}
#endif

}  // namespace

// What does not depend on the stream: the queues, the counts, the state.
class WebClient::Connection {
 public:
  explicit Connection(WebClientSettings s) : settings(std::move(s)) {}
  virtual ~Connection() = default;
  virtual void connect(Clock::time_point give_up, Done done) = 0;
  virtual void write() = 0;
  virtual void close(std::function<void()> done) = 0;
  virtual void cut() = 0;

  std::string where() const { return settings.host + ":" + std::to_string(settings.port); }
  void event() {
    if (on_event) on_event();
  }
  // A message came: it waits, within the bounds.
  void came(const std::uint8_t* bytes, std::size_t size) {
    received += size;
    in.emplace_back(bytes, bytes + size);
    in_bytes += size;
    // Checked after the message is queued, so the numbers in the failure include the one that went
    // over: with room for 10 messages, the eleventh unread one is reported as 11. Reaching a bound
    // exactly is allowed.
    if (in.size() > settings.max_queued_messages || in_bytes > settings.max_queued_bytes) {
      failure = "the room server at " + where() + " sent more than we could take (" +
                std::to_string(in.size()) + " messages, " + std::to_string(in_bytes) +
                " bytes unread)";
      // Sets gone, which keeps read() from starting again; messages already queued can still be
      // taken.
      cut();
    }
  }

  const WebClientSettings settings;
  // The front of out is the message being written. It must stay in place until its write
  // completes; adding at the back of a deque does not move it.
  std::deque<std::vector<std::uint8_t>> in, out;
  std::size_t in_bytes = 0;
  // closing holds a close asked for during a write, to be run when out is empty.
  std::function<void()> on_event, closing;
  std::string failure;
  // open is set once, after the WebSocket handshake, and is not cleared, so a usable link is one
  // that is open and not gone. writing guards the single write under way.
  bool open = false, writing = false, gone = false;
  bool lost = false;  // it ended without a close frame from the server
  std::uint64_t received = 0, sent = 0;
};

namespace {

// Runs the link as a chain of callbacks on the io_context: resolve, TCP connect, TLS if the stream
// has it, WebSocket handshake, then one read after another. Until the link is open a failure goes
// to fail() and so to the caller's done; afterwards it goes to end() and on_event. The callbacks
// hold a bare this, so the object must outlive them.
template <typename Stream>
class Link final : public WebClient::Connection {
 public:
  using Clock = WebClient::Clock;
  using Done = WebClient::Done;
  // The extra arguments go to the stream's constructor: a TLS stream needs its context, a plain
  // one takes none.
  template <typename... Args>
  Link(asio::io_context& io, WebClientSettings s, Args&&... args)
      : Connection(std::move(s)), resolver_(io), ws_(io, std::forward<Args>(args)...) {}

  void connect(Clock::time_point give_up, Done done) override {
    done_ = std::move(done);
    // One fixed moment rather than a time for each step: the TCP connect and the TLS handshake
    // share what is left until give_up. handshake() lifts it.
    beast::get_lowest_layer(ws_).expires_at(give_up);
    resolver_.async_resolve(
        settings.host, std::to_string(settings.port),
        [this](beast::error_code ec, const tcp::resolver::results_type& found) {
          if (ec) return fail("cannot find " + settings.host + ": " + ec.message());
          beast::get_lowest_layer(ws_).async_connect(
              found, [this](beast::error_code e, const tcp::endpoint&) {
                if (e)
                  return fail("no room server answers at " + where() + " (" + e.message() + ")");
                secure();
              });
        });
  }

  void write() override {
    // Needs a message in out and no write running, since Beast allows one write at a time. The
    // completion handler starts the next, so messages leave in the order they were queued.
    writing = true;
    ws_.async_write(asio::buffer(out.front()), [this](beast::error_code ec, std::size_t n) {
      writing = false;
      if (ec) return end(ec);
      sent += n;
      out.pop_front();
      if (!out.empty()) {
        write();
      } else if (closing) {
        // Reached only with out empty, so the close frame follows everything queued before it. The
        // function is moved out first, leaving closing empty when it runs.
        auto c = std::move(closing);
        closing = nullptr;
        c();
      }
    });
  }

  void close(std::function<void()> done) override {
    // A link not yet open, or already ended, has nothing to close: done is called at once, before
    // close() returns.
    if (!open || gone) return done();
    auto finish = [this, done = std::move(done)] {
      // The error is ignored on purpose: whether or not the server answered the close, the link is
      // over and done must be called.
      ws_.async_close(websocket::close_code::normal, [this, done](beast::error_code) {
        gone = true;
        done();
      });
    };
    if (writing)
      closing = std::move(finish);
    else
      finish();
  }

  void cut() override {
    // Set before the socket is closed, so when the pending read fails end() sees our own doing and
    // does not mark the link lost.
    gone = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void fail(const std::string& why) {
    gone = true;
    // done_ is emptied before the call, so the caller hears one result at most, even if its
    // callback comes back into this object.
    if (done_) std::exchange(done_, nullptr)(why);
  }

  void secure() {
#ifdef IRONPIT_TLS
    // Decided at compile time: a plain tcp_stream has no TLS layer underneath to ask for a native
    // handle.
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
      SSL* ssl = ws_.next_layer().native_handle();
      // Sent in the first TLS message, so that a server with several names can choose the right
      // certificate; hence it must be set before the handshake.
      if (!SSL_set_tlsext_host_name(ssl, settings.host.c_str()))
        return fail("TLS: cannot name " + settings.host);
      // The name checked by OpenSSL itself, an address as an address, so that a
      // certificate for another name is told from one nobody vouches for.
      boost::system::error_code ec;
      // Used only as a test: an error means the host is a name and not an address. The two are
      // matched against different entries of the certificate.
      asio::ip::make_address(settings.host, ec);
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
      if (!(ec ? X509_VERIFY_PARAM_set1_host(param, settings.host.c_str(), 0)
               : X509_VERIFY_PARAM_set1_ip_asc(param, settings.host.c_str())))
        return fail("TLS: cannot name " + settings.host);
      ws_.next_layer().set_verify_callback(
          [this](bool verified, asio::ssl::verify_context& context) {
            X509_STORE_CTX* store = context.native_handle();
            // OpenSSL calls this for the certificates of the chain in turn. Only the first fault
            // is kept, as later ones may just follow from it, and the verdict is returned
            // unchanged, so noting a fault never lets a certificate through.
            if (!verified && certificate_error_ == X509_V_OK) {
              certificate_error_ = X509_STORE_CTX_get_error(store);
              if (X509* cert = X509_STORE_CTX_get_current_cert(store))
                certificate_names_ = certificate_names(cert);
            }
            return verified;
          });
      ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [this](beast::error_code e) {
        if (e && certificate_error_ != X509_V_OK)
          return fail("TLS with " + where() + " failed: the server's certificate is " +
                      certificate_fault(certificate_error_, certificate_names_));
        if (e) return fail("TLS with " + where() + " failed: " + e.message());
        handshake();
      });
      // The handler above goes on to handshake() when TLS is up; falling through would start the
      // WebSocket handshake too early.
      return;
    }
#endif
    handshake();
  }

  void handshake() {
    // From here the WebSocket stream keeps its own timeouts; the old deadline on the TCP layer
    // would otherwise cut off a working link.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = settings.handshake;
    timeout.idle_timeout = settings.idle;
    // No pings are sent from this side to keep a quiet link up, so one on which nothing arrives
    // for the idle time is ended.
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    // A longer message fails the read and ends the link, before came() could queue it.
    ws_.read_message_max(settings.max_message);
    ws_.binary(true);
    // An IPv6 address has colons of its own and needs brackets, or the port after it could not be
    // told apart.
    const std::string host =
        settings.host.find(':') != std::string::npos ? "[" + settings.host + "]" : settings.host;
    ws_.async_handshake(host + ":" + std::to_string(settings.port), settings.target,
                        [this](beast::error_code e) {
                          if (e)
                            return fail("the room server at " + where() + " refused the link (" +
                                        e.message() + ")");
                          // Set before done runs, so that the caller may send from within it;
                          // send() drops messages while open is false.
                          open = true;
                          read();
                          std::exchange(done_, nullptr)("");
                        });
  }

  void read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
      if (ec) return end(ec);
      // A flat_buffer keeps its bytes in one piece, so this one pointer covers the whole message.
      // came() copies them, which lets the buffer be emptied for the next read.
      const auto data = buffer_.cdata();
      came(static_cast<const std::uint8_t*>(data.data()), data.size());
      buffer_.consume(buffer_.size());
      // came() may have cut the link. No read is pending then, so the event below is what tells
      // the owner of the failure.
      if (!gone) read();
      event();
    });
  }

  // Ours (closed or cut) once gone; else the server's close frame, or a lost link.
  void end(beast::error_code ec) {
    // A failed write and a failed read can both arrive here; the first decides lost, and the
    // second finds gone already set.
    if (!gone) lost = ec != websocket::error::closed;
    gone = true;
    event();
  }

  tcp::resolver resolver_;
  websocket::stream<Stream> ws_;
#ifdef IRONPIT_TLS
  long certificate_error_ = X509_V_OK;  // the first fault found in the server's chain
  std::string certificate_names_;       // the names of the certificate at fault
#endif
  beast::flat_buffer buffer_;
  Done done_;
};

}  // namespace

WebClient::WebClient(asio::io_context& io, WebClientSettings settings,
                     [[maybe_unused]] const std::string& ca_file) {
  // The choice of stream is made once, here; everything after goes through the virtual calls of
  // Connection.
  if (!settings.tls) {
    connection_ = std::make_unique<Link<beast::tcp_stream>>(io, std::move(settings));
    return;
  }
#ifdef IRONPIT_TLS
  connection_ = std::make_unique<Link<beast::ssl_stream<beast::tcp_stream>>>(
      io, std::move(settings), tls_context(ca_file));
#else
  throw std::runtime_error(
      "this build speaks no TLS (built without libssl-dev): use an http:// link");
#endif
}

WebClient::~WebClient() = default;

void WebClient::connect(Clock::time_point give_up, Done done) {
  connection_->connect(give_up, std::move(done));
}

void WebClient::send(std::span<const std::uint8_t> bytes) {
  Connection& c = *connection_;
  // Messages sent before the link is open or after it has ended are dropped without a word.
  if (!c.open || c.gone) return;
  // The bytes are copied, so the caller may reuse its own at once. If a write is running, its
  // handler will reach this message.
  c.out.emplace_back(bytes.begin(), bytes.end());
  if (!c.writing) c.write();
}

std::optional<std::vector<std::uint8_t>> WebClient::take() {
  Connection& c = *connection_;
  if (c.in.empty()) return std::nullopt;
  std::vector<std::uint8_t> m = std::move(c.in.front());
  c.in.pop_front();
  // Gives the space back to the bound checked in came(); a caller that stops taking messages ends
  // up with the link cut.
  c.in_bytes -= m.size();
  return m;
}

bool WebClient::waiting() const { return !connection_->in.empty(); }
void WebClient::on_event(std::function<void()> event) { connection_->on_event = std::move(event); }
bool WebClient::gone() const { return connection_->gone; }
bool WebClient::lost() const { return connection_->lost; }
const std::string& WebClient::failure() const { return connection_->failure; }
void WebClient::close(std::function<void()> done) { connection_->close(std::move(done)); }
void WebClient::cut() { connection_->cut(); }
std::string WebClient::where() const { return connection_->where(); }
std::uint64_t WebClient::bytes_received() const { return connection_->received; }
std::uint64_t WebClient::bytes_sent() const { return connection_->sent; }

std::string WebClient::ca_file_fault(const std::string& path) {
  // Only a regular file: a FIFO would hold the program up before it starts.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "--ca-file=" + path + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "--ca-file=" + path + " is no regular file";
  // Opened only to learn whether we may read it, so that a refusal carries the system's own
  // reason.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "--ca-file=" + path + ": " + std::strerror(errno);
  std::fclose(f);
#ifdef IRONPIT_TLS
  // A context for this check alone: the shared ones in tls_context() are left untouched.
  asio::ssl::context c(asio::ssl::context::tls_client);
  boost::system::error_code ec;
  c.load_verify_file(path, ec);
  if (ec)
    return "--ca-file=" + path + " holds no PEM certificate we can read (" + ec.message() + ")";
  return "";
#else
  return "--ca-file goes with TLS, and this build speaks none (built without libssl-dev)";
#endif
}

bool WebClient::has_tls() {
#ifdef IRONPIT_TLS
  return true;
#else
  return false;
#endif
}

}  // namespace net
