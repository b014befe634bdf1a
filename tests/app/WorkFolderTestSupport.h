#pragma once
// A private temp folder of the test's own, handed to the program through TMPDIR,
// so that the work folder and everything the program writes lands inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/ParlowenApp.h"
#include "TestSupport.h"

class PrivateTempTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) m_oldTmpDir = old;
        ::setenv("TMPDIR", m_temp.NativePath().c_str(), 1);
    }
    void TearDown() override {
        if (m_oldTmpDir) {
            ::setenv("TMPDIR", m_oldTmpDir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    CString Temp() const { return m_temp.Path(); }
    CString WorkFolder() const { return m_temp.Path() + L"sRecDocxTmp/"; }

    testing_support::TempFolder m_temp;  // made before TMPDIR points into it
    testing_support::TempFolder m_outside;  // a folder the program must never touch
    CParlowenApp m_app;

private:
    std::optional<std::string> m_oldTmpDir;
};
