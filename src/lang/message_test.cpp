#include "lang/message.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <set>
#include <string>

#include "lang/message_json.h"

namespace {

std::set<int> Placeholders(const std::string& text) {
  std::set<int> found;
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}') {
      found.insert(text[i + 1] - '0');
    }
  }
  return found;
}

// Chinese characters (U+4E00 to U+9FFF) or Chinese punctuation (U+3000 to U+303F, full-width
// forms U+FF00 to U+FF5F): the texts that are only a shape ("{1}：{2}") have nothing else.
bool HasChinese(const std::string& utf8) {
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
    if ((lead >= 0xE4 && lead <= 0xE9) || (lead == 0xE3 && next <= 0x80) ||
        (lead == 0xEF && (next == 0xBC || next == 0xBD))) {
      return true;
    }
  }
  return false;
}

// Both texts of every entry carry the same values, numbered from 1 without a gap, and the
// Chinese one is Chinese.
TEST(Catalogue, EachEntryHasBothLanguagesWithTheSameValues) {
  std::set<std::string> names;
  for (TextId id : AllTextIds()) {
    const std::string english = CatalogueText(id, Language::kEnglish);
    const std::string chinese = CatalogueText(id, Language::kChinese);
    SCOPED_TRACE(TextName(id));
    EXPECT_TRUE(names.insert(TextName(id)).second) << "a name twice";
    const std::set<int> values = Placeholders(english);
    EXPECT_EQ(Placeholders(chinese), values);
    if (!values.empty()) {
      EXPECT_EQ(*values.rbegin(), static_cast<int>(values.size()));
    }
    EXPECT_EQ(ValueCount(id), values.size());
    EXPECT_FALSE(english.empty());
    EXPECT_TRUE(HasChinese(chinese)) << chinese;
    TextId back;
    ASSERT_TRUE(TextIdOfName(TextName(id), back));
    EXPECT_EQ(back, id);
  }
}

// Values are inserted as they are, where each language puts them, also when they hold what
// looks like a placeholder.
TEST(Message, ValuesKeepTheirTextAndEachLanguageItsOrder) {
  const Message text(TextId::kTaxpayerAgreementUnread, 0, "33010600",
                     Message(TextId::kFileTooLarge, 1048576), "/opt/inv {1}/agree.ini");
  EXPECT_EQ(text.English(),
            "machine 0, area code 33010600, agree.ini larger than 1048576 bytes: /opt/inv "
            "{1}/agree.ini (the run sends agreed items 0)");
  EXPECT_EQ(text.In(Language::kChinese),
            u8"机器号 0，地区代码 33010600，agree.ini 超过 1048576 字节：/opt/inv "
            u8"{1}/agree.ini（采集时发送的已同意项目为 0）");
  // The order of the values differs between the languages here.
  EXPECT_EQ(Message(TextId::kTaxpayersOfFoundMany, 2, 5).English(), "2 taxpayers of 5 found");
  EXPECT_EQ(Message(TextId::kTaxpayersOfFoundMany, 2, 5).In(Language::kChinese),
            u8"找到 5 个纳税人，处理了 2 个");
  EXPECT_TRUE(Message().empty());
  EXPECT_TRUE(Message::Verbatim("").empty());
  EXPECT_FALSE(Message(TextId::kFileMissing).empty());
}

TEST(Message, ColumnsCountChineseTwice) {
  EXPECT_EQ(DisplayWidth("ok"), 2u);
  EXPECT_EQ(DisplayWidth(u8"正常"), 4u);
  EXPECT_EQ(DisplayWidth(u8"MAC 地址"), 8u);
  EXPECT_EQ(DisplayWidth(u8"（空）"), 6u);
  EXPECT_EQ(DisplayWidth("a\x01"
                         "b\x02"),
            2u)
      << "the marks of values take no room";
  EXPECT_EQ(PadToColumns(u8"内存", 6), u8"内存  ");
  EXPECT_EQ(PadToColumns("memory", 4), "memory");
}

// What a record keeps: the message by its names, read back only as this catalogue knows it.
TEST(MessageJson, RoundTripsAndRefusesWhatItDoesNotKnow) {
  const Message problem(TextId::kRecordCannotBeWritten, "/var/log/quillmark/last-run.json",
                        Message(TextId::kOwnFileCannotCreate, "No space left on device"));
  Message back;
  ASSERT_TRUE(MessageFromJson(MessageToJson(problem), back));
  EXPECT_EQ(back.English(), problem.English());
  EXPECT_EQ(back.In(Language::kChinese), problem.In(Language::kChinese));

  Json::Value unknown(Json::objectValue);
  unknown["text"] = "SomethingOfANewerVersion";
  EXPECT_FALSE(MessageFromJson(unknown, back));
  Json::Value missingValue = MessageToJson(problem);
  missingValue["values"].resize(1);
  EXPECT_FALSE(MessageFromJson(missingValue, back));
  Json::Value deep = Json::Value("x");
  for (int i = 0; i < 20; ++i) {
    Json::Value outer(Json::objectValue);
    outer["text"] = "WithDetail";
    outer["values"].append(deep);
    outer["values"].append("y");
    deep = outer;
  }
  EXPECT_FALSE(MessageFromJson(deep, back));
  EXPECT_FALSE(MessageFromJson(Json::Value(3), back));
}

}  // namespace
