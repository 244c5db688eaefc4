/*
 * Pins down the contract of Result with tables of each way to make one, with and without a value,
 * then checks passing a failure on and moving a value out. The rule running through it is that
 * success is a state of its own, not derived from the code or the text.
 */
#include "common/result.h"

#include <cerrno>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace plandrel {
namespace {

TEST(Result, EachWayOfMakingOneCarriesWhatItShould) {
    struct Case {
        const char* what;
        Result<std::string> result;
        bool ok;
        int code;
        std::string error;
    };
    // The default-made object is a failure with code 0 and no text, so a caller has to ask ok()
    // and cannot take a code of 0 for success. An empty value, in turn, is still a success.
    const Case cases[] = {
        {"made without saying which", Result<std::string>(), false, 0, ""},
        {"success", Result<std::string>::success("geheim"), true, 0, ""},
        {"success with an empty value", Result<std::string>::success(""), true, 0, ""},
        {"failure with code and text", Result<std::string>::failure(EACCES, "config.xml: Permission denied"), false,
         EACCES, "config.xml: Permission denied"},
        {"failure with a code alone", Result<std::string>::failure(ENOENT), false, ENOENT, ""},
        {"failure with a text alone", Result<std::string>::failure("Access denied"), false, 0, "Access denied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.ok(), c.ok) << c.what;
        EXPECT_EQ(static_cast<bool>(c.result), c.ok) << c.what;
        EXPECT_EQ(c.result.code(), c.code) << c.what;
        EXPECT_EQ(c.result.error(), c.error) << c.what;
    }
    // Index 1 is the "success" row, so rows inserted above it would break this check.
    EXPECT_EQ(cases[1].result.value(), "geheim");
}

TEST(Result, WithoutAValueTheSameHolds) {
    struct Case {
        const char* what;
        Result<> result;
        bool ok;
        int code;
        std::string error;
    };
    // A literal 0 could also convert to a null text pointer; the row with failure(0) makes sure it
    // is taken as a code.
    const Case cases[] = {
        {"made without saying which", Result<>(), false, 0, ""},
        {"success", Result<>::success(), true, 0, ""},
        {"failure with code and text", Result<>::failure(EIO, "Die Log Datei"), false, EIO, "Die Log Datei"},
        {"failure with a code of 0", Result<>::failure(0), false, 0, ""},
        {"failure with a text alone", Result<>::failure("ssh exited with status 255"), false, 0,
         "ssh exited with status 255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.ok(), c.ok) << c.what;
        EXPECT_EQ(static_cast<bool>(c.result), c.ok) << c.what;
        EXPECT_EQ(c.result.code(), c.code) << c.what;
        EXPECT_EQ(c.result.error(), c.error) << c.what;
    }
}

TEST(Result, AFailurePassedOnKeepsCodeAndTextAndAMoveOnlyValueMovesOut) {
    const Result<int> failed = Result<int>::failure(EPERM, "refused");
    // The value type changes from int to string, yet code and text carry over. The last check does
    // the same with void as the target.
    const Result<std::string> passedOn = FailureOf<std::string>(failed);
    EXPECT_FALSE(passedOn);
    EXPECT_EQ(passedOn.code(), EPERM);
    EXPECT_EQ(passedOn.error(), "refused");
    EXPECT_FALSE(FailureOf<void>(failed));

    Result<std::unique_ptr<int>> owned = Result<std::unique_ptr<int>>::success(std::make_unique<int>(7));
    ASSERT_TRUE(owned);
    // A unique_ptr cannot be copied, so value() is called on an rvalue to hand over the ownership.
    const std::unique_ptr<int> taken = std::move(owned).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace plandrel
