// A test of work on the GPU: it runs on a headless GL context, is skipped where no EGL display
// can be made at all, and fails where one exists but the context does not come.
#pragma once

#include "backends/headless/HeadlessContext.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace studio::testing {

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        Log::SetConsoleEnabled(false);
        context = HeadlessContext::Create(200, 200, &whyNot);
        Log::SetConsoleEnabled(true);
        if (!context) {
            if (!HeadlessContext::DisplayAvailable())
                GTEST_SKIP() << whyNot;
            FAIL() << whyNot;
        }
    }

    std::unique_ptr<HeadlessContext> context;
};

} // namespace studio::testing
