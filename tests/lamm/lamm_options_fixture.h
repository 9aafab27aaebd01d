#pragma once
// A test fixture that puts every Lamm option back to its start value before each test and restores
// the values it found afterwards, so that tests of the options never leak settings into others.

#include <gtest/gtest.h>

#include "lamm/globals.h"
#include "lamm/lamm_options_table.h"

class LammOptionsTest : public ::testing::Test {
 protected:
  LammOptionsTest() : saved_(CurrentLammOptions()), savedGrid_(nLammGrid) {
    SetLammOptions(LammOptionValues{});
    nLammGrid = 1000;
  }
  ~LammOptionsTest() override {
    SetLammOptions(saved_);
    nLammGrid = savedGrid_;
  }

 private:
  LammOptionValues saved_;
  int savedGrid_;
};
