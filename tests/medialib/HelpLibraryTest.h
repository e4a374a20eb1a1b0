// A test of the built "TaloHelp.bbb" through its exported functions, looked up once a suite as
// the editor looks them up; each case has a fresh temporary folder with a registry of its own,
// and scripted dialogs installed in the library.
#pragma once

#include "HelpUi.h"
#include "MediaFixtures.h"
#include "ScopedRegistry.h"
#include "TaloHelp.h"
#include "TempFolder.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>

class THelpLibraryTest : public ::testing::Test {
protected:
    // `tag` names the temporary folders.
    explicit THelpLibraryTest(const std::string& tag) : temp(tag) {}

    static void SetUpTestSuite() {
        library = dlopen(TALO_HELP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        begin = Find<decltype(&BeginBufMake)>("BeginBufMake");
        end = Find<decltype(&EndBufMake)>("EndBufMake");
        useUi = Find<decltype(&TaloHelpUseUi)>("TaloHelpUseUi");
        setA = Find<decltype(&SetAudioA)>("SetAudioA");
        setB = Find<decltype(&SetAudioB)>("SetAudioB");
        findFilters = Find<decltype(&FindFilters)>("FindFilters");
    }
    void SetUp() override { useUi(&ui); }
    void TearDown() override { useUi(nullptr); }

    static inline void* library = nullptr;
    static inline decltype(&BeginBufMake) begin = nullptr;
    static inline decltype(&EndBufMake) end = nullptr;
    static inline decltype(&TaloHelpUseUi) useUi = nullptr;
    static inline decltype(&SetAudioA) setA = nullptr;
    static inline decltype(&SetAudioB) setB = nullptr;
    static inline decltype(&FindFilters) findFilters = nullptr;
    testsupport::TTempFolder temp;
    std::string folder = temp.Prefix();
    testsupport::TScopedRegistry registry{folder + "registry.json"};
    TaloHelp::TScriptedHelpUi ui;

private:
    template <class TFunction> static TFunction Find(const char* name) {
        return reinterpret_cast<TFunction>(dlsym(library, name));
    }
};
