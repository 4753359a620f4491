// The MariaDB test server of the test programs: the one that
// tools/mariadb-test-server.sh starts, named by the env file of
// REGEN_MARIADB_ENV (or the REGEN_MARIADB_* variables themselves). Read once
// per process. A test that needs it and finds none fails under CI (CI=true)
// and is skipped elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/provider.h"
#include "installation/installation.h"

namespace regen::testing {

using installation::ServeurMariaDb;

bool sousCI();

// The server's parameters as given; empty fields when none is given.
const ServeurMariaDb& serveurMariaDb();

// Why the test server cannot be used, empty when it answers (tried once, over
// TCP when a port is given, else through the socket).
const std::string& absenceServeurMariaDb();

// The parameters that open the server's database through the MariaDB
// provider: over TCP when a port is given, else through the socket.
db::ParamsConnexion paramsMariaDb(const ServeurMariaDb& s = serveurMariaDb());

// A database of its own on the test server for one installation: a fresh
// name, made by the installation and dropped when it is destroyed.
ServeurMariaDb baseMariaDbNeuve();

}  // namespace regen::testing

// In a test or a SetUp: fails under CI and skips elsewhere when the test
// server cannot be used.
#define REGEN_EXIGE_SERVEUR_MARIADB()                                          \
  if (const std::string& absence_ = ::regen::testing::absenceServeurMariaDb(); \
      !absence_.empty()) {                                                     \
    if (::regen::testing::sousCI()) {                                          \
      GTEST_FAIL() << absence_;                                                \
    } else {                                                                   \
      GTEST_SKIP() << absence_ << " (under CI=true this fails)";               \
    }                                                                          \
  }
