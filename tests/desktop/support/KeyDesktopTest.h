#pragma once

#include "desktop/support/DesktopTest.h"
#include "desktop/support/KeyReceiver.h"

// A desktop whose window in front notes every key it gets.
class KeyDesktopTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        receiver_ = KeyReceiver::create(desktop());
        ASSERT_TRUE(receiver_) << "the receiving window did not get the focus";
    }
    void TearDown() override
    {
        receiver_.reset();
        DesktopTest::TearDown();
    }

    std::unique_ptr<KeyReceiver> receiver_;
};
