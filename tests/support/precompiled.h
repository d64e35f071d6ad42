#pragma once
// GoogleTest's headers, which every test program includes: compiled once for all of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
