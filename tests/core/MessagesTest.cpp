/*
 * Checks that sending a message to a null or destroyed window handle delivers nothing and returns
 * 0. It also checks that the stop flag is read through whichever application object is current.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Messages.h"
#include "platform/core/WinApp.h"

using testing_support::RecordingWindow;

TEST(Messages, NullAndStaleHandlesReceiveNothing) {
    EXPECT_EQ(SendMessageW(nullptr, WM_PROGRESS_POS, 5, 0), 0);
    HWND stale;
    {
        // Once the RecordingWindow goes out of scope, its old handle must receive nothing.
        RecordingWindow window;
        stale = window.Handle();
        SendMessageW(stale, WM_PROGRESS_RANGE, 0, 1000);
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0], (RecordingWindow::Message{WM_PROGRESS_RANGE, 0, 1000}));
    }
    EXPECT_EQ(SendMessageW(stale, WM_PROGRESS_POS, 1, 0), 0);
}

// With no application object, IsStopRequested answers true. TestApp is current only for its
// lifetime, and setting its m_nRunning to 0 requests a stop.
TEST(WinApp, TheRunningFlagIsReadThroughTheCurrentApplication) {
    EXPECT_TRUE(IsStopRequested()) << "no application: nothing may run";
    {
        testing_support::TestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_FALSE(IsStopRequested());
        app.m_nRunning = 0;
        EXPECT_TRUE(IsStopRequested());
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}
