// Redirects, cookies across requests and credentials, against the loopback server.
#include "monitor/http_client.h"

#include "tests/monitor/http_client_fixture.h"
#include "tests/support/fake_resolver.h"

namespace lantervo::test {
namespace {

TEST_F(HttpClientTest, FourteenRedirectsAreFollowed) {
  for (int i = 1; i <= 14; ++i) server_.Answer(HttpTestServer::Redirect("/r" + std::to_string(i)));
  server_.Answer(HttpTestServer::Ok("final"));
  EXPECT_EQ(Client().Get(Url("/")), "final");
  ASSERT_EQ(server_.Requests().size(), 15u);
  EXPECT_EQ(Request(14), GetRequest("/r14", Host()));
  EXPECT_EQ(server_.Connections(), 1);
}

TEST_F(HttpClientTest, TheFifteenthRedirectEndsWithEmptyText) {
  for (int i = 1; i <= 15; ++i) server_.Answer(HttpTestServer::Redirect("/r" + std::to_string(i)));
  server_.Answer(HttpTestServer::Ok("never fetched"));
  EXPECT_EQ(Client().Get(Url("/")), "");
  EXPECT_EQ(server_.Requests().size(), 15u);
  // The count starts again with every call.
  EXPECT_EQ(Client().Get(Url("/")), "never fetched");
}

TEST_F(HttpClientTest, LocationIsFollowedWhateverTheStatus) {
  server_.Answer("HTTP/1.1 200 OK\r\nLocation: /a\r\nContent-Length: 2\r\n\r\nxx");
  server_.Answer("HTTP/1.1 304 Not Modified\r\nLocation: b\r\nContent-Length: 0\r\n\r\n");
  server_.Answer("HTTP/1.1 404 Not Found\r\nLocation: ../c/\r\nContent-Length: 0\r\n\r\n");
  server_.Answer("HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: 0\r\n\r\n");
  server_.Answer(HttpTestServer::Ok("end"));
  EXPECT_EQ(Client().Get(Url("/start")), "end");
  EXPECT_EQ(Request(1), GetRequest("/a", Host()));
  EXPECT_EQ(Request(2), GetRequest("/b", Host()));
  EXPECT_EQ(Request(3), GetRequest("/c/", Host()));
  // A 3xx whose Location is empty goes to the directory of the current URL.
  EXPECT_EQ(Request(4), GetRequest("/c/", Host()));
  EXPECT_EQ(server_.Connections(), 1);
}

TEST_F(HttpClientTest, RedirectWithoutLocationGoesToTheDirectory) {
  server_.Answer("HTTP/1.1 301 Moved Permanently\r\nContent-Length: 0\r\n\r\n");
  server_.Answer(HttpTestServer::Ok("dir"));
  EXPECT_EQ(Client().Get(Url("/dir/page.html?x=1")), "dir");
  EXPECT_EQ(Request(1), GetRequest("/dir/", Host()));
}

TEST_F(HttpClientTest, RedirectToHttpsOrAnotherHost) {
  server_.Answer(HttpTestServer::Redirect("https://127.0.0.1/secure"));
  EXPECT_EQ(GetFailure(Url("/")), "IOHandler value is not valid");
  const std::string other = "localhost:" + std::to_string(server_.Port());
  server_.Answer(HttpTestServer::Redirect("http://" + other + "/there"));
  server_.Answer(HttpTestServer::Ok("there"));
  EXPECT_EQ(Client().Get(Url("/")), "there");
  EXPECT_EQ(Request(2), GetRequest("/there", other));
  EXPECT_EQ(server_.Connections(), 2);
}

TEST_F(HttpClientTest, RedirectBodiesAreDropped) {
  // Arrived with the head, chunked, or late and never: each is dropped, the call goes on.
  server_.Answer("HTTP/1.1 302 Found\r\nLocation: /2\r\nContent-Length: 5\r\n\r\nhello");
  server_.Answer(
      "HTTP/1.1 302 Found\r\nLocation: /3\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nabc\r\n0\r\n\r\n");
  server_.Answer("HTTP/1.1 302 Found\r\nLocation: /4\r\nContent-Length: 5\r\n\r\n");
  server_.Answer("HTTP/1.1 302 Found\r\nLocation: /5\r\n\r\n");
  server_.Answer(HttpTestServer::Ok("done"));
  EXPECT_EQ(Client().Get(Url("/1")), "done");
  EXPECT_EQ(Request(3), GetRequest("/4", Host()));
  EXPECT_EQ(Request(4), GetRequest("/5", Host()));
  // A body announced but skipped could arrive later, so its connection is not used again.
  EXPECT_EQ(server_.Connections(), 3);
}

TEST_F(HttpClientTest, PostRedirectsKeepTheMethod) {
  server_.Answer(HttpTestServer::Redirect("/next"));
  server_.Answer(HttpTestServer::Ok("ok"));
  EXPECT_EQ(Client().Post(Url("/first"), {"k=v"}), "ok");
  const std::string request = Request(1);
  EXPECT_EQ(request.substr(0, 26), "POST /next HTTP/1.0\r\nConne");
  EXPECT_EQ(request.substr(request.size() - 7), "\r\n\r\nk=v");
  EXPECT_EQ(server_.Connections(), 2);
}

TEST_F(HttpClientTest, CookiesFromRedirectsAndFailuresAreSentBack) {
  server_.Answer(
      "HTTP/1.1 302 Found\r\nLocation: /in\r\nSet-Cookie: session=abc; Path=/\r\n"
      "Content-Length: 0\r\n\r\n");
  server_.Answer(HttpTestServer::Ok("in"));
  server_.Answer(
      "HTTP/1.1 404 Not Found\r\nSet-Cookie: err=1\r\nSet-Cookie: sec=2; secure\r\n"
      "Content-Length: 0\r\n\r\n");
  server_.Answer("HTTP/1.1 100 Continue\r\nSet-Cookie: cont=3\r\n\r\n" +
                 HttpTestServer::Ok("x", "Set-Cookie: session=; Max-Age=0\r\n"));
  server_.Answer(HttpTestServer::Ok("y"));
  EXPECT_EQ(Client().Get(Url("/login")), "in");
  EXPECT_EQ(Request(1), GetRequest("/in", Host(), "Cookie: session=abc\r\n"));
  EXPECT_EQ(GetFailure(Url("/missing")), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Client().Get(Url("/x")), "x");
  EXPECT_EQ(Request(3), GetRequest("/x", Host(), "Cookie: session=abc; err=1\r\n"));
  EXPECT_EQ(Client().Get(Url("/y")), "y");
  EXPECT_EQ(Request(4), GetRequest("/y", Host(), "Cookie: err=1; cont=3\r\n"));
}

TEST_F(HttpClientTest, CookiesCarryOverToMatchingHosts) {
  FakeResolver resolver({"a.example.test", "b.example.test", "other.test"});
  options_.resolver = &resolver;
  const std::string port = ":" + std::to_string(server_.Port());
  server_.Answer(HttpTestServer::Ok("a",
                                    "Set-Cookie: wide=1; Domain=.example.test\r\n"
                                    "Set-Cookie: own=2\r\n"
                                    "Set-Cookie: foreign=3; Domain=other.test\r\n"));
  server_.Answer(HttpTestServer::Ok("b"));
  server_.Answer(HttpTestServer::Ok("o"));
  EXPECT_EQ(Client().Get("http://a.example.test" + port + "/"), "a");
  EXPECT_EQ(Client().Get("http://B.Example.Test" + port + "/"), "b");
  EXPECT_EQ(Request(1), GetRequest("/", "B.Example.Test" + port, "Cookie: wide=1\r\n"));
  EXPECT_EQ(Client().Get("http://other.test" + port + "/"), "o");
  EXPECT_EQ(Request(2), GetRequest("/", "other.test" + port));
}

TEST_F(HttpClientTest, LongCookieHeaderIsFoldedOnTheWire) {
  std::string headers;
  for (int i = 0; i < 60; ++i) {
    headers += "Set-Cookie: c" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
  }
  server_.Answer(HttpTestServer::Ok("set", headers));
  server_.Answer(HttpTestServer::Ok("sent"));
  EXPECT_EQ(Client().Get(Url("/")), "set");
  EXPECT_EQ(Client().Get(Url("/")), "sent");
  const std::string request = Request(1);
  std::size_t cookie = request.find("\r\nCookie: c0=");
  ASSERT_NE(cookie, std::string::npos);
  std::size_t fold = request.find("\r\n", cookie + 2);
  EXPECT_LE(fold - (cookie + 2), 1024u);
  EXPECT_EQ(request[fold - 1], ';');
  EXPECT_EQ(request[fold + 2], ' ');
  EXPECT_EQ(request.substr(request.size() - 4), "\r\n\r\n");
}

TEST_F(HttpClientTest, CredentialsGoOnlyToTheirOwnHostAndPort) {
  const std::string port = std::to_string(server_.Port());
  server_.Answer(HttpTestServer::Redirect("/same"));
  server_.Answer(HttpTestServer::Redirect("http://localhost:" + port + "/elsewhere"));
  server_.Answer(HttpTestServer::Ok("done"));
  server_.Answer(
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(Client().Get("http://user:pw@127.0.0.1:" + port + "/start"), "done");
  const std::string auth = "Authorization: Basic dXNlcjpwdw==\r\n";
  EXPECT_EQ(Request(0), GetRequest("/start", Host(), auth));
  EXPECT_EQ(Request(1), GetRequest("/same", Host(), auth));
  EXPECT_EQ(Request(2), GetRequest("/elsewhere", "localhost:" + port));
  // A 401 is a status failure like any other; the challenge is not answered.
  EXPECT_EQ(GetFailure("http://user:wrong@127.0.0.1:" + port + "/"), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(server_.Requests().size(), 4u);
}

}  // namespace
}  // namespace lantervo::test
