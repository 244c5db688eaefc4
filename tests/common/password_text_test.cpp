#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/hex_text.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "tests/common/temp_dir.h"

using namespace plandrel;
using plandrel::testing::TempDir;

TEST(HexText, WritesTwoUpperCaseDigitsPerByte) {
    // The byte 0x0A must keep its leading zero; without it the digits could no longer be split
    // into pairs.
    EXPECT_EQ(BytesToHex({0x00, 0x0A, 0xFF}), "000AFF");
    EXPECT_EQ(BytesToHex({0x10, 0xAB}), "10AB");
    EXPECT_EQ(BytesToHex({}), "");
}

// Odd and invalid input is converted, not refused. "ABC" gives AB and then a lone C, read as 0x0C.
// In "G1" the bad first digit makes the whole pair 0x00, while in "1G" the valid first digit
// stands alone as 0x01.
TEST(HexText, ReadsPairsByThePlatformRules) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"000AFF", {0x00, 0x0A, 0xFF}},
        {"000aff", {0x00, 0x0A, 0xFF}},
        {"ABC", {0xAB, 0x0C}},
        {"G1", {0x00}},
        {"1G", {0x01}},
        {"", {}},
        {"zz7", {0x00, 0x07}},
        {"fF", {0xFF}},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
}

TEST(PasswordCipher, RoundTripsAndIsDeterministic) {
    const PasswordCipher cipher(PassPhrase::Delivered());
    // The length 3 is given explicitly because a string built from the bare literal would stop at
    // the zero byte. The empty password has to survive the round trip as well.
    for (const std::string& plain : std::vector<std::string>{"", "geheim", "Grüße <&> \"'", std::string("a\0b", 3), std::string(300, 'x')}) {
        const Result<std::string> stored = EncryptPassword(cipher, plain);
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(stored.value().find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(EncryptPassword(cipher, plain).value(), stored.value());
        const Result<std::string> back = DecryptPassword(cipher, stored.value());
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back.value(), plain);
    }
    // Equal output for equal input would also hold for a constant result, so two different
    // passwords must differ.
    EXPECT_NE(EncryptPassword(cipher, "a").value(), EncryptPassword(cipher, "b").value());
}

TEST(PasswordCipher, RefusesTamperedOrForeignTexts) {
    const PasswordCipher cipher(PassPhrase::Delivered());
    const std::string stored = EncryptPassword(cipher, "geheim").value();
    // Two hex digits are one byte, so these variants are empty, far too short, one byte short and
    // one byte too long.
    std::vector<std::string> bad = {"", "00", stored.substr(0, stored.size() - 2), stored + "00"};
    // The step is odd, so the altered position alternates between the high and the low digit of a
    // byte: 0, 5, 10 and so on. A '0' becomes '1' and any other digit becomes '0', so every
    // variant really differs from the stored text.
    for (std::size_t i = 0; i < stored.size(); i += 5) {
        std::string flipped = stored;
        flipped[i] = flipped[i] == '0' ? '1' : '0';
        bad.push_back(flipped);
    }
    for (const std::string& text : bad) {
        const Result<std::string> result = DecryptPassword(cipher, text);
        EXPECT_FALSE(result) << text;
        EXPECT_FALSE(result.error().empty());
        EXPECT_FALSE(result.ok()) << "a refused text hands out no plain text at all";
    }
    // Lower case is the same text to HexToBytes.
    std::string lower = stored;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(DecryptPassword(cipher, lower).value(), "geheim");

    // A well-formed text made under another phrase must be reported as a failure, not decrypted to
    // garbage.
    const PasswordCipher other(PassPhrase("79524hoblet913quantyx751"));
    EXPECT_FALSE(DecryptPassword(other, stored));
}

// One folder goes through four states in order: no file, a file for the owner only, the same file
// readable by others, and no file again. The steps build on each other, so moving one changes what
// the later ones check.
TEST(PassPhrase, ComesFromTheOwnerOnlyFileOrIsTheDeliveredOne) {
    TempDir dir;
    const PasswordCipher delivered(PassPhrase::Delivered());
    const std::string stored = EncryptPassword(delivered, "geheim").value();

    // A missing file is not an error: the read succeeds with the delivered phrase, which the
    // decryption on the next lines proves.
    const Result<PassPhrase> missing = ReadPassPhrase(dir.path());
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(DecryptPassword(PasswordCipher(missing.value()), stored).value(), "geheim");

    const auto file = dir.write("plandrel.passphrase", "mein eigener Satz\n");
    ::chmod(file.c_str(), 0600);
    const Result<PassPhrase> own = ReadPassPhrase(dir.path());
    ASSERT_TRUE(own) << own.error();
    // The line break that ends the file is not part of the phrase.
    EXPECT_EQ(own.value().reveal(), "mein eigener Satz");
    EXPECT_FALSE(DecryptPassword(PasswordCipher(own.value()), stored)) << "stored passwords must be entered again";

    ::chmod(file.c_str(), 0644);
    const Result<PassPhrase> open = ReadPassPhrase(dir.path());
    EXPECT_FALSE(open);
    EXPECT_EQ(open.error().find("eigener"), std::string::npos) << "the phrase never shows in a message";

    const Result<PasswordCipher> refused = PasswordCipherFor(dir.path());
    EXPECT_FALSE(refused);
    // The reader's message is passed on unchanged, and an unusable file does not lead to a silent
    // fallback to the delivered phrase.
    EXPECT_EQ(refused.error(), open.error());

    std::filesystem::remove(file);
    const Result<PasswordCipher> fallback = PasswordCipherFor(dir.path());
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(DecryptPassword(fallback.value(), stored).value(), "geheim");
}

// Each file that cannot serve as the phrase is refused with the file and the reason.
TEST(PassPhrase, AnUnusableFileIsRefusedSayingWhy) {
    struct Case {
        const char* what;
        std::string content;
        mode_t mode;
        std::string reason;
        bool folder = false;  // a folder stands in the file's place
    };
    const auto& texts = SharedStrings();
    const Case cases[] = {
        {"others may read it", "Satz\n", 0644, texts.text(SharedText::PassPhraseOpenToOthers)},
        {"others may write it", "Satz\n", 0602, texts.text(SharedText::PassPhraseOpenToOthers)},
        // The service's group (plandrel) may read the settings beside it: never this file.
        {"its group may read it", "Satz\n", 0640, texts.text(SharedText::PassPhraseOpenToOthers)},
        {"its group may write it", "Satz\n", 0620, texts.text(SharedText::PassPhraseOpenToOthers)},
        {"only a line break", "\n", 0600, texts.text(SharedText::PassPhraseEmpty)},
        {"nothing at all", "", 0600, texts.text(SharedText::PassPhraseEmpty)},
        {"one byte too long", std::string(4097, 'x'), 0600,
         FillPlaceholders(texts.text(SharedText::PassPhraseTooLong), {"4096"})},
        {"a folder", {}, 0700, texts.text(SharedText::PassPhraseNotRegularFile), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir / kPassPhraseFileName;
        if (c.folder) {
            std::filesystem::create_directory(file);
        } else {
            dir.write(kPassPhraseFileName, c.content);
        }
        ::chmod(file.c_str(), c.mode);
        const Result<PassPhrase> read = ReadPassPhrase(dir.path());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(),
                  FillPlaceholders(texts.text(SharedText::PassPhraseFileUnusable), {file.string(), c.reason}));
    }
}
