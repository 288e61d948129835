// The only form of a URL the log sees: every secret member's value hidden,
// everything else as it was.
#include <gtest/gtest.h>

#include "platform/http.h"

namespace {

TEST(RedactUrl, HidesEverySecretValueAndNothingElse) {
  struct Case {
    const char* url;
    const char* logged;
  };
  const Case cases[] = {
      {"https://h/a?access_token=XYZ&x=1", "https://h/a?access_token=***&x=1"},
      {"https://h/a?x=1&secret=abc", "https://h/a?x=1&secret=***"},
      {"https://h/a?secret=a&access_token=b&secret=c", "https://h/a?secret=***&access_token=***&secret=***"},
      {"https://h/a?access_token=XYZ#frag&secret=s", "https://h/a?access_token=***#frag&secret=***"},
      {"https://h/a?access_token=", "https://h/a?access_token=***"},
      {"https://h/a?&&secret=s", "https://h/a?&&secret=***"},
      {"https://h/a?mysecret=s&secretx=t&access_token", "https://h/a?mysecret=s&secretx=t&access_token"},
      {"https://h/secret=s", "https://h/secret=s"},
      {"", ""},
      {"?", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(zorvat::platform::RedactUrl(c.url), c.logged) << c.url;
}

}  // namespace
