// A settings tool under test: a program folder and a settings store of its own in a temporary
// folder, and scripted prompts.
#pragma once

#include "Paths.h"
#include "Prompt.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"
#include "TestApp.h"

#include <filesystem>
#include <gtest/gtest.h>

class SetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::EnsureApp();
        std::filesystem::create_directories(root / "prog");
        program = (root / "prog").string() + "/";
        talo::SetProgramFolder(program);
    }
    void TearDown() override { talo::SetProgramFolder(""); }

    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};
    testsupport::TTempFolder temp{"set"};
    const std::filesystem::path root = temp.Path();
    const std::string storeFile = (root / "store.json").string();
    testsupport::TScopedRegistry registry{storeFile};
    std::string program;
};
