// A native joiner of a room server over TLS, nginx on the loopback in front of the
// server with throwaway certificates: what it trusts (the system's authorities, or
// --ca-file's), and a refusal that says what is wrong with the certificate.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "background.hpp"

namespace network_tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Connects once and hangs up again: a refused connect gives false, so a caller can poll a port
// that nobody listens on yet. The socket is closed on both outcomes, which keeps a long poll from
// using up descriptors.
bool accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// The certificates: a test authority, and what nginx shows.
struct Certificate {
  const char* name;
  const char* make;  // openssl's arguments after the key, with the names of the files
};

// The certificates are made once for the suite, while each test starts its own room server and
// adds the proxies it needs. Members are destroyed in reverse order, so the proxies go before the
// server they forward to.
class TlsJoin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two runs at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("ironpit-tls-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "tmp");
    const std::string d = dir_.string();
    // Ends in "-keyout " so that a path can follow directly. With -nodes the key is stored without
    // a passphrase, and nginx can load it without asking for one.
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ";
    // A certificate of the test authority's: its files, its common name (shell words),
    // its other names ("": none) and the days it holds (-1: it ended yesterday).
    const auto signed_by_ca = [&](const std::string& name, const std::string& common,
                                  const std::string& alt, const std::string& days) {
      // Written while the script's text is being put together, so it is there before openssl runs.
      // With no other names the file is empty, but it still has to exist for -extfile.
      std::ofstream(dir_ / (name + ".ext")) << (alt.empty() ? "" : "subjectAltName=" + alt + "\n");
      // Two commands: a request with a fresh key, then its signing by the authority. The name
      // stands in double quotes, so the shell still runs a $(...) in it; that is how the control
      // case gets a real escape byte.
      return "openssl req -new" + key + d + "/" + name + ".key -out " + d + "/" + name +
             ".csr -subj \"/CN=" + common + "\" && openssl x509 -req -in " + d + "/" + name +
             ".csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -days " + days +
             " -extfile " + d + "/" + name + ".ext -out " + d + "/" + name + ".pem";
    };
    // The authority comes first because the later signings read ca.pem and ca.key. The && chain
    // stops at the first failure, and the parentheses send the output of all the commands to one
    // log.
    const std::string script =
        "(openssl req -x509" + key + d + "/ca.key -out " + d +
        "/ca.pem -subj '/CN=Ironpit Test Authority' -days 30 && openssl req -x509" + key + d +
        "/self.key -out " + d + "/self.pem -subj /CN=127.0.0.1 -days 30 -addext " +
        "subjectAltName=IP:127.0.0.1 && " + signed_by_ca("good", "good", "IP:127.0.0.1", "30") +
        " && " +
        signed_by_ca("elsewhere.example", "elsewhere.example", "DNS:elsewhere.example", "30") +
        " && " +
        // A name that would clear a terminal's screen, were it printed as it is.
        signed_by_ca("control", "evil$(printf '\\033')[2Jname", "", "30") + " && " +
        signed_by_ca("expired", "expired", "IP:127.0.0.1", "-1") + ") >" + d + "/openssl.log 2>&1";
    // Kept as a flag for SetUp to assert, so a failed openssl shows up in the tests themselves
    // with the log's path.
    made_ = std::system(script.c_str()) == 0;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    if (nginx_program().empty()) GTEST_SKIP() << "no nginx (Debian: nginx)";
    ASSERT_TRUE(made_) << "openssl failed; see " << (dir_ / "openssl.log");
    rooms_port_ = free_port();
    server_ = std::make_unique<Background>(std::vector<std::string>{
        "--serve=127.0.0.1:" + std::to_string(rooms_port_), "--trusted-proxy=127.0.0.1"});
    ASSERT_TRUE(server_->wait_for_err("serving rooms on")) << server_->err();
  }

  // nginx on a port of its own showing certificate `name`, until the test ends.
  int front(const std::string& name) {
    const int port = free_port();
    // The port is in the name because one certificate can be shown more than once in a test:
    // "good" is shown twice, and each nginx gets its own configuration, pid file and log.
    const fs::path prefix = dir_ / (name + "-" + std::to_string(port));
    fs::create_directories(prefix / "tmp");
    const std::string p = prefix.string(), d = dir_.string();
    // Without daemon and master process nginx stays a single process in the foreground, the very
    // one started here. Its temporary paths lie under the prefix, so it needs no system
    // directories. HTTP/1.1 and the Upgrade and Connection headers are what let a WebSocket pass
    // through the proxy.
    std::ofstream(prefix / "nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << p
        << "/nginx.pid;\nerror_log " << p << "/error.log;\nevents { worker_connections 64; }\n"
        << "http {\n  access_log off;\n  client_body_temp_path " << p << "/tmp;\n  proxy_temp_path "
        << p << "/tmp;\n  fastcgi_temp_path " << p << "/tmp;\n  uwsgi_temp_path " << p
        << "/tmp;\n  scgi_temp_path " << p << "/tmp;\n  server {\n    listen 127.0.0.1:" << port
        << " ssl;\n    ssl_certificate " << d << "/" << name << ".pem;\n    ssl_certificate_key "
        << d << "/" << name
        << ".key;\n    location / {\n      proxy_pass http://127.0.0.1:" << rooms_port_
        << ";\n      proxy_http_version 1.1;\n      proxy_set_header Upgrade $http_upgrade;\n"
        << "      proxy_set_header Connection \"upgrade\";\n      proxy_set_header Host $host;\n"
        << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n    }\n  }\n}\n";
    proxies_.push_back(std::make_unique<Background>(
        std::vector<std::string>{"-p", p, "-c", (prefix / "nginx.conf").string()},
        nginx_program()));
    // nginx needs a moment to listen, so the port is tried every 20 ms for up to 20 s. The check
    // after the loop tries once more and reports nginx's own errors.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!accepts(port) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(accepts(port)) << proxies_.back()->err();
    return port;
  }

  // Gives the path of any certificate made above, not just the authority's: "self" gives self.pem,
  // which can stand as its own authority.
  static std::string ca(const std::string& name) { return (dir_ / (name + ".pem")).string(); }

  static inline fs::path dir_;
  static inline bool made_ = false;
  int rooms_port_ = 0;
  std::unique_ptr<Background> server_;
  std::vector<std::unique_ptr<Background>> proxies_;
};

struct Case {
  const char* shown;    // the certificate nginx shows
  const char* trusted;  // --ca-file's certificate, or "" for the system's authorities
  int exit_code;
  const char* words;  // on the joiner's standard error
};

TEST_F(TlsJoin, TheJoinerTrustsWhatItIsToldAndSaysWhyItRefusesTheRest) {
  const Case cases[] = {
      {"self", "", 1,
       "failed: the server's certificate is not trusted (self-signed, or signed by an authority "
       "this "
       "machine does not trust; --ca-file=FILE names one)"},
      {"self", "self", 0, "you are player one"},
      {"good", "ca", 0, "you are player one"},
      {"good", "self", 1, "the server's certificate is not trusted"},
      {"elsewhere.example", "ca", 1,
       "failed: the server's certificate is issued for another name (elsewhere.example)"},
      {"control", "ca", 1,
       "failed: the server's certificate is issued for another name (evil\\x1b[2Jname)"},
      {"expired", "ca", 1, "failed: the server's certificate is expired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " trusting " + (*c.trusted ? c.trusted : "the system"));
    const int port = front(c.shown);
    std::vector<std::string> args = {"--headless",
                                     "--join=https://127.0.0.1:" + std::to_string(port) + "/",
                                     "--new-room", "--keys={idle:50}"};
    // An empty string leaves the option out altogether, and the joiner falls back on the system's
    // authorities.
    if (*c.trusted) args.push_back("--ca-file=" + ca(c.trusted));
    Background joiner(args);
    EXPECT_EQ(joiner.wait(40s), c.exit_code) << joiner.err();
    EXPECT_NE(joiner.err().find(c.words), std::string::npos) << joiner.err();
  }
}

// A bad option ends the joiner with 2, where a refused certificate ends it with 1, so the exit
// code shows that it stopped before any connection.
TEST_F(TlsJoin, ACaFileIsCheckedBeforeAnythingStarts) {
  std::ofstream(dir_ / "no-pem.txt") << "no certificate here\n";
  // Mode 0600 lets the owner open it, so the refusal must come from the kind of file and not from
  // its permissions.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const struct {
    std::string file;
    const char* words;
  } cases[] = {
      {(dir_ / "missing.pem").string(), "No such file or directory"},
      {(dir_ / "no-pem.txt").string(), "holds no PEM certificate"},
      {(dir_ / "fifo").string(), "is no regular file"},  // read, it would never end
      {dir_.string(), "is no regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Background joiner(
        {"--headless", "--join=https://127.0.0.1:1/?room=K7QZP3MA", "--ca-file=" + c.file});
    EXPECT_EQ(joiner.wait(), 2) << joiner.err();
    EXPECT_NE(joiner.err().find("--ca-file=" + c.file), std::string::npos) << joiner.err();
    EXPECT_NE(joiner.err().find(c.words), std::string::npos) << joiner.err();
  }
  Background plain(
      {"--headless", "--join=http://127.0.0.1:1/?room=K7QZP3MA", "--ca-file=" + ca("ca")});
  EXPECT_EQ(plain.wait(), 2) << plain.err();
  EXPECT_NE(plain.err().find("--ca-file goes with a room server's https:// link"),
            std::string::npos)
      << plain.err();
}

}  // namespace
}  // namespace network_tests
