#pragma once
// Shared set-up of the salvage tests: a running application, a temp folder holding
// the package and the output folder, and the observed results of one call.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PackageBuilder.h"
#include "TestSupport.h"
#include "engine/salvage/Zip.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Messages.h"
#include "platform/core/TextConversion.h"

namespace zip_tests {

using testing_support::RecordingWindow;

// Every file below a folder with its bytes; folders appear with a trailing "/" and "".
inline std::map<std::string, std::string> ReadTree(const CString& root) {
    std::map<std::string, std::string> tree;
    for (const std::string& path : testing_support::ListTree(root)) {
        if (!path.empty() && path.back() == '/')
            tree[path] = "";
        else
            tree[path] = testing_support::ReadFileBytes(root + FromUtf8(path));
    }
    return tree;
}

// Checks that actual holds exactly the names of expected, each with its bytes. The
// names are compared first, so that a failure does not print megabytes of content.
inline void ExpectSameTree(const std::map<std::string, std::string>& actual,
                           const std::map<std::string, std::string>& expected) {
    std::vector<std::string> expectedNames, actualNames;
    for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
    for (const auto& [name, bytes] : actual) actualNames.push_back(name);
    ASSERT_EQ(actualNames, expectedNames);
    for (const auto& [name, bytes] : expected) {
        SCOPED_TRACE(name);
        const std::string& got = actual.at(name);
        EXPECT_EQ(got.size(), bytes.size());
        EXPECT_TRUE(got == bytes);
    }
}

inline RecordingWindow::Message Range() { return {WM_PROGRESS_RANGE, 0, 1000}; }
inline RecordingWindow::Message Pos(WPARAM perMille) { return {WM_PROGRESS_POS, perMille, 0}; }
inline WPARAM PerMilleOf(std::uint64_t position, std::uint64_t length) {
    return static_cast<WPARAM>(static_cast<double>(position) / static_cast<double>(length) * 1000.0);
}

class ZipFixture : public ::testing::Test {
protected:
    ZipFixture() {
        m_out = m_folder.Join(L"out/");
        _wmkdir(m_out.Left(m_out.GetLength() - 1));
    }

    CString PackagePath() const { return m_folder.Join(L"package.docx"); }
    CString OutFolder() const { return m_out; }
    CString Root() const { return m_folder.Path(); }

    // Writes the package and salvages it into the output folder.
    int Salvage(const std::string& package, HWND window = nullptr) {
        EXPECT_TRUE(testing_support::WriteFileBytes(PackagePath(), package));
        m_zip.m_hProgressWnd = window;
        return m_zip.Unzip(PackagePath(), OutFolder());
    }
    std::map<std::string, std::string> Output() const { return ReadTree(OutFolder()); }

    testing_support::TestApp m_app;
    testing_support::TempFolder m_folder;
    CString m_out;
    Zip m_zip;
};

}  // namespace zip_tests
