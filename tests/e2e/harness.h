// The end-to-end tests' names: the test library (tests/lib) as e2e::...,
// so that e2e::temp_dir_test, e2e::demo, e2e::run and the rest read as
// before. Each test runs the built program in a fresh temporary folder on
// demo files it builds byte by byte.
#pragma once

#include "lib/fixture.h"

namespace e2e {

using namespace testlib;

}  // namespace e2e
