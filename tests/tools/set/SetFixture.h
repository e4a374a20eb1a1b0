// A settings tool under test: a program folder and a settings store of its own in a temporary
// folder, and scripted prompts.
#pragma once

#include "Paths.h"
#include "Prompt.h"
#include "TestApp.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

class SetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::EnsureApp();
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("talo-set-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "prog");
        program = (root / "prog").string() + "/";
        talo::SetProgramFolder(program);
        storeFile = (root / "store.json").string();
        ::setenv("TALO_REGISTRY", storeFile.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("TALO_REGISTRY");
        talo::SetProgramFolder("");
        std::filesystem::remove_all(root);
    }

    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};
    std::filesystem::path root;
    std::string program, storeFile;
};
