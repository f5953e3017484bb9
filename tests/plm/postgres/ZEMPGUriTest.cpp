// What a connection URI looks like where the user can see it: never with its password.
#include <gtest/gtest.h>

#include "host/plm/ZEMPLMRepositoryFactory.h"
#include "host/plm/postgres/ZEMPGUri.h"

namespace {

TEST(PGUri, ThePasswordIsLeftOutWhereverItIsWritten) {
  struct Case {
    const char* Uri;
    const char* Shown;
  };
  const Case cases[] = {
      {"postgresql://user:s3cret@db.example:5432/plm", "postgresql://user@db.example:5432/plm"},
      {"postgres://user:s3cret@db.example/plm", "postgres://user@db.example/plm"},
      {"postgresql://:s3cret@db.example/plm", "postgresql://db.example/plm"},
      {"postgresql://user:p%40ss:w@db.example/plm", "postgresql://user@db.example/plm"},
      {"postgresql://user:s3cret@h1:5432,h2:5433/plm", "postgresql://user@h1:5432,h2:5433/plm"},
      {"postgresql://user:s3cret@db.example", "postgresql://user@db.example"},
      {"postgresql://user@db.example/plm?password=s3cret", "postgresql://user@db.example/plm"},
      {"postgresql://user@db.example/plm?sslmode=require&password=s3cret&connect_timeout=5",
       "postgresql://user@db.example/plm?sslmode=require&connect_timeout=5"},
      {"postgresql://user@db.example/plm?password=s3cret&sslmode=require",
       "postgresql://user@db.example/plm?sslmode=require"},
      {"postgresql:///plm?host=/run/pg&password=s3cret", "postgresql:///plm?host=/run/pg"},
      {"postgresql://a:s3cret@db.example/plm?password=s3cret#x", "postgresql://a@db.example/plm#x"},
      // Nothing to take away: the URI stays as it is.
      {"postgresql://user@db.example:5432/plm?sslmode=require",
       "postgresql://user@db.example:5432/plm?sslmode=require"},
      {"postgresql://db.example/plm", "postgresql://db.example/plm"},
      {"postgresql://user@db.example/plm?passwordless=1",
       "postgresql://user@db.example/plm?passwordless=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Uri);
    EXPECT_EQ(ZEMPGUri::WithoutPassword(c.Uri), c.Shown);
    EXPECT_EQ(ZEMPLMRepositoryFactory::Displayed(QString::fromUtf8(c.Uri)).toStdString(), c.Shown);
  }
  // A file path is shown as it is, even one that looks like a user part.
  EXPECT_EQ(ZEMPLMRepositoryFactory::Displayed("/tmp/user:pw@x.db").toStdString(),
            "/tmp/user:pw@x.db");
}

TEST(PGUri, OnlyTheServerSchemesNameAServer) {
  EXPECT_TRUE(ZEMPLMRepositoryFactory::IsServerLocation("postgresql://h/db"));
  EXPECT_TRUE(ZEMPLMRepositoryFactory::IsServerLocation("postgres://h/db"));
  EXPECT_TRUE(ZEMPLMRepositoryFactory::IsServerLocation("PostgreSQL://h/db"));
  EXPECT_FALSE(ZEMPLMRepositoryFactory::IsServerLocation("postgresql.db"));
  EXPECT_FALSE(ZEMPLMRepositoryFactory::IsServerLocation("./postgresql://x"));
  EXPECT_FALSE(ZEMPLMRepositoryFactory::IsServerLocation("mysql://h/db"));
}

}  // namespace
