// The network messages: what each encoder makes parses back, what is malformed is
// refused, and screen changes rebuild the host's snapshot exactly.
#include "net/protocol/protocol.hpp"

#include <gtest/gtest.h>

#include <random>

#include "host/sessions/state_check.hpp"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length goes into one byte and the bytes are copied unchecked, so the caller must pass no
// more than a Key holds.
platform::Key key(std::string_view bytes) {
  platform::Key k;
  k.length = static_cast<std::uint8_t>(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) k.bytes[i] = bytes[i];
  return k;
}

// Each message goes from its encoder through parse_message and its fields are compared with what
// went in. ASSERT_TRUE ends the test on a failed parse, before the empty result would be
// dereferenced.
TEST(NetworkProtocol, EveryMessageParsesBack) {
  const auto hello_bytes = hello_message(7, protocol_version, Role::spectator, "AbC9");
  const auto hello = parse_message(hello_bytes);
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->type, Type::hello);
  EXPECT_EQ(hello->seq, 7u);
  EXPECT_EQ(hello->role, Role::spectator);
  EXPECT_EQ(hello->code, "AbC9");

  // The middle key begins with a NUL, so its length is given: made from the bare literal, the view
  // would stop at the NUL and be empty.
  const std::vector<platform::Key> keys = {key("8"), key(std::string_view("\0H", 2)), key("\x1b")};
  const auto keys_bytes = keys_message(8, keys);
  const auto k = parse_message(keys_bytes);
  ASSERT_TRUE(k);
  ASSERT_EQ(k->keys.size(), 3u);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(k->keys[i].view(), keys[i].view());

  const auto refused_bytes = refused_message(9, Refusal::full);
  const auto refused = parse_message(refused_bytes);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, Refusal::full);
  // refused_message was given no version, so this shows that it writes the program's own, which
  // the refused side needs to tell who is older.
  EXPECT_EQ(refused->version, protocol_version);
  const auto welcome_bytes = welcome_message(10, Role::player);
  const auto welcome = parse_message(welcome_bytes);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->role, Role::player);
  ScreenSnapshot snap{};
  // One byte that is not zero, so a body of nothing but zeros would not pass for the snapshot.
  snap[100] = 42;
  const auto whole_bytes = whole_message(11, snap);
  const auto whole = parse_message(whole_bytes);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(std::equal(whole->body.begin(), whole->body.end(), snap.begin(), snap.end()));
  const auto resend = simple_message(Type::resend, 12);
  EXPECT_TRUE(parse_message(resend));

  // A notice's three forms: a line, the last word, the last word offering another game.
  const struct {
    Bytes bytes;
    bool final, again;
  } notices[] = {
      {notice_message(13, false, "Ann is in the shop"), false, false},
      {notice_message(14, true, "Ann is in the shop"), true, false},
      {again_message(15, "Ann is in the shop"), true, true},
  };
  for (const auto& n : notices) {
    const auto notice = parse_message(n.bytes);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->type, Type::notice);
    EXPECT_EQ(notice->text, "Ann is in the shop");
    EXPECT_EQ(notice->final, n.final);
    EXPECT_EQ(notice->again, n.again);
  }
}

TEST(NetworkProtocol, MalformedMessagesAreRefused) {
  // The cases start from messages that parse, and most alter one byte or cut one off. In a hello
  // the magic starts at byte 5, after the type and the four bytes of seq, the role is byte 11, the
  // code's length byte 12, and the code comes last.
  const Bytes hello = hello_message(1, protocol_version, Role::player, "CODE");
  Bytes bad_magic = hello;
  bad_magic[5] = 'X';
  Bytes bad_role = hello;
  bad_role[11] = 3;
  Bytes long_code = hello;
  long_code[12] = 200;
  Bytes bad_char = hello;
  bad_char.back() = '!';
  // In a keys message byte 5 is the count, byte 6 the first key's length and byte 7 its first
  // byte.
  const Bytes keys = keys_message(1, std::vector<platform::Key>{key("8")});
  Bytes no_keys = keys;
  no_keys[5] = 0;
  Bytes too_many = keys;
  too_many[5] = 16;
  Bytes nul_alone = keys;
  nul_alone[7] = 0;
  Bytes three_bytes = keys;
  three_bytes[6] = 3;
  const Bytes whole = whole_message(1, ScreenSnapshot{});
  Bytes no_such_notice = again_message(1, "Ann");
  // Byte 5 of a notice tells its form, and 3 is none of the three there are.
  no_such_notice[5] = 3;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"header only half", {1, 0, 0}},
      {"unknown type", {99, 0, 0, 0, 1}},
      {"hello cut short", Bytes(hello.begin(), hello.end() - 1)},
      {"hello with a byte more",
       [&] {
         Bytes b = hello;
         b.push_back(0);
         return b;
       }()},
      {"hello of another program", bad_magic},
      {"hello with no such role", bad_role},
      {"hello whose code runs past the end", long_code},
      {"hello whose code is not letters and digits", bad_char},
      {"no keys", no_keys},
      {"more keys than the buffer holds", too_many},
      {"a lone NUL for a key", nul_alone},
      {"a key of three bytes", three_bytes},
      {"a whole screen one byte short", Bytes(whole.begin(), whole.end() - 1)},
      {"changes without runs", {19, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"refusal for no reason", {17, 0, 0, 0, 1, 0, 1, 9}},
      {"a notice of no known form", no_such_notice},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_message(c.bytes)) << c.what;
}

TEST(NetworkProtocol, ChangesRebuildTheImageAndItsHash) {
  // A fixed seed gives the same screens on each run, so a failure can be repeated.
  std::mt19937 random(3);
  ScreenSnapshot before{}, after{};
  for (auto& b : before) b = static_cast<std::uint8_t>(random() % 4);
  after = before;
  // Equal screens make no message at all, not one with an empty list of runs, which the parser
  // refuses.
  EXPECT_TRUE(changes_message(1, before, after).empty());
  // Scattered single bytes, a long run, and the very first and last bytes.
  for (int i = 0; i < 50; ++i) after[random() % after.size()] ^= 0x55;
  // The values are the low byte of i, 40 at 9000. They come round to 0 to 3 four times in 256,
  // where they may equal the old byte, so the long run can have small gaps.
  for (std::size_t i = 9000; i < 13000; ++i) after[i] = static_cast<std::uint8_t>(i);
  // The first byte differs from the old one even if the scattered changes hit it: 0x55 ^ 1 is
  // 0x54, still not zero. The same holds for the last.
  after.front() ^= 1;
  after.back() ^= 1;
  const auto changes_bytes = changes_message(2, before, after);
  const auto msg = parse_message(changes_bytes);
  ASSERT_TRUE(msg);
  ScreenSnapshot rebuilt = before;
  // The runs hold just what changed, so they must be put on the very screen they were reckoned
  // from.
  ASSERT_TRUE(apply_changes(rebuilt, msg->body));
  EXPECT_EQ(rebuilt, after);
  // The hash is that of the finished screen, so a joiner can tell after applying the runs whether
  // it has the host's image.
  EXPECT_EQ(msg->hash, snapshot_hash(after));
}

TEST(NetworkProtocol, TheHashIsFnv1aOverEveryByteHoweverItIsReached) {
  // The plain form to measure against: xor the byte in, then multiply, modulo 2^32. A zero byte
  // leaves h as it is before the multiplication, so n zeros in a row multiply h by the prime n
  // times, and a quicker way over clear memory must come to the same.
  const auto fnv1a = [](const ScreenSnapshot& snap) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : snap) h = (h ^ b) * 16777619u;
    return h;
  };
  std::mt19937 random(5);
  ScreenSnapshot noisy{};
  for (auto& b : noisy) b = static_cast<std::uint8_t>(random());
  ScreenSnapshot text_only{};  // a text screen, the graphics memory left clear
  for (std::size_t i = snapshot::text_cells; i < snapshot::graphics_memory; ++i)
    text_only[i] = i % 2 == 0 ? 0x20 : 0x07;
  const struct {
    const char* what;
    ScreenSnapshot snap;
  } cases[] = {{"all zero", {}}, {"noise", noisy}, {"text, graphics clear", text_only}};
  for (const auto& c : cases) EXPECT_EQ(snapshot_hash(c.snap), fnv1a(c.snap)) << c.what;
  // One byte set in a screen of zeros: at each place in an eight-byte word, and in the
  // few bytes past the last whole word.
  for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{4093},
                               snapshot::size - 9, snapshot::size - 6, snapshot::size - 1}) {
    // A fresh screen each time, so exactly one byte is set. Places 0 and 7 are the ends of the
    // first word, 8 begins the second, and 4093 = 511 * 8 + 5 lies inside a later one.
    ScreenSnapshot one{};
    one[at] = 1;
    EXPECT_EQ(snapshot_hash(one), fnv1a(one)) << "byte " << at;
  }
  // The hasher over a run of screens: text that changes over graphics that stay (every
  // low byte met again and again), then graphics that change, then stay again.
  SnapshotHasher hasher;
  // One hasher serves all 3000 screens, so anything it wrongly kept from an earlier screen would
  // show as a wrong hash. The two snapshots start equal.
  ScreenSnapshot before = text_only, snap = text_only;
  for (int i = 0; i < 3000; ++i) {
    // The 4000 bytes are 80 * 25 cells of two bytes. The random byte may equal the one already
    // there, and then the screen does not change in that pass.
    snap[snapshot::text_cells + random() % 4000] = static_cast<std::uint8_t>(random());
    if (i >= 1000 && i < 1100) snap[snapshot::graphics_memory + random() % 16384] ^= 0x11;
    // Done once, at pass 2000; the graphics then stay at 0xAA to the end while the text goes on
    // changing.
    if (i == 2000) std::fill(snap.begin() + snapshot::graphics_memory, snap.end(), 0xAA);
    ASSERT_EQ(hasher(snap), fnv1a(snap)) << "screen " << i;
    // With or without the hasher the message must be the same byte for byte, also when nothing
    // changed and both are empty.
    ASSERT_EQ(changes_message(7, before, snap, hasher), changes_message(7, before, snap));
    // Only after the comparison, so that each message spans one pass.
    before = snap;
  }
}

TEST(NetworkProtocol, RunsOutsideTheImageAreRefused) {
  ScreenSnapshot snap{};
  // A run is a two-byte offset and a two-byte count, high byte first, then its bytes. The size
  // itself is thus the first offset outside the image.
  const auto size = static_cast<std::uint16_t>(snap.size());
  const struct {
    const char* what;
    Bytes runs;
  } cases[] = {
      {"starts past the end",
       {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size), 0, 1, 7}},
      {"runs past the end",
       {static_cast<std::uint8_t>((size - 1) >> 8), static_cast<std::uint8_t>(size - 1), 0, 2, 7,
        7}},
      {"empty run", {0, 0, 0, 0}},
      {"fewer bytes than it says", {0, 0, 0, 3, 7}},
      {"a header cut short", {0, 0, 0, 1, 7, 0}},
  };
  for (const auto& c : cases) EXPECT_FALSE(apply_changes(snap, c.runs)) << c.what;
  // Offset 0x0005, count 0x0001, byte 7. None of the refused runs covers byte 5, so the 7 found
  // there comes from this one.
  EXPECT_TRUE(apply_changes(snap, Bytes{0, 5, 0, 1, 7}));
  EXPECT_EQ(snap[5], 7);
}

TEST(NetworkProtocol, ImagesCarryBothScreensAndKeepTheCursorOnScreen) {
  platform::Machine host;
  platform::print_at(host, 3, 4, "Hi");
  host.graphics.memory[77] = 0xE4;
  host.graphics.colour_select = 0x2F;
  host.text.cursor_shown = true;
  platform::Machine joiner;
  show_snapshot(joiner, take_snapshot(host));
  EXPECT_EQ(take_snapshot(joiner), take_snapshot(host));
  EXPECT_EQ(host::state_check(joiner).screen, host::state_check(host).screen);

  ScreenSnapshot hostile = take_snapshot(host);
  // Rows and columns count from 1: a row of 200 must come down to the last row and a column of 0
  // up to the first, or the joiner's cursor would stand off its screen.
  hostile[snapshot::cursor_row] = 200;
  hostile[snapshot::cursor_col] = 0;
  show_snapshot(joiner, hostile);
  EXPECT_EQ(joiner.text.cursor_row, platform::TextScreen::rows);
  EXPECT_EQ(joiner.text.cursor_col, 1);
}

// A rows message: type, seq, the 6 head bytes, the mask, then 160 bytes a row.
TEST(NetworkProtocol, RowsMessagesCarryTheHeadAndWholeRowsAndNothingElse) {
  platform::Machine host;
  platform::print_at(host, 1, 1, "first");
  // The letters "thi" take columns 78 to 80 and "rd" begins row 4, which the mask below leaves
  // out.
  platform::print_at(host, 3, 78, "third");  // on into row 4
  // Placed after the printing, so that the head carries row 9 and not where the text ended.
  platform::locate(host, 9, 9);
  // Row r is bit r - 1, so rows 1 and 3 make the mask 5.
  const std::uint32_t mask = platform::row_mask(1, 1) | platform::row_mask(3, 3);
  Bytes made;
  rows_message(made, 14, host, mask);
  // That is 335 bytes with rows of 160.
  ASSERT_EQ(made.size(), 5 + 6 + 4 + 2 * row_size);
  const auto msg = parse_message(made);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->type, Type::rows);
  EXPECT_EQ(msg->seq, 14u);
  EXPECT_EQ(msg->rows, mask);

  // Rows 1 and 3 and the head reach the joiner; row 4, not sent, stays as it was.
  ScreenSnapshot joiner{};
  // The zeroed snapshot is in text mode, as the host is; apply_rows would refuse it otherwise.
  ASSERT_TRUE(apply_rows(joiner, *msg));
  const ScreenSnapshot want = take_snapshot(host);
  // Rows count from 1: row 3 starts 320 bytes past text_cells.
  const auto row = [](const ScreenSnapshot& s, int r) {
    const auto at =
        s.begin() + static_cast<std::ptrdiff_t>(snapshot::text_cells + (r - 1) * row_size);
    return Bytes(at, at + row_size);
  };
  EXPECT_EQ(row(joiner, 1), row(want, 1));
  EXPECT_EQ(row(joiner, 3), row(want, 3));
  // The host has "rd" in this row, so zeros here prove it was not sent.
  EXPECT_EQ(row(joiner, 4), Bytes(row_size, 0));
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + snapshot::text_cells, joiner.begin()));
  EXPECT_EQ(joiner[snapshot::cursor_row], 9);

  Bytes head_only, every_row;
  // An empty mask still makes a good message, the head alone, enough when just the cursor moved.
  rows_message(head_only, 15, host, 0);
  rows_message(every_row, 16, host, platform::TextScreen::all_rows);
  ASSERT_TRUE(parse_message(head_only));
  EXPECT_TRUE(parse_message(head_only)->body.empty());
  ASSERT_TRUE(parse_message(every_row));
  EXPECT_LE(every_row.size(), max_message_size);
  // Starting from zeros, the head and all 25 rows must restore everything before the graphics
  // memory.
  ScreenSnapshot all{};
  ASSERT_TRUE(apply_rows(all, *parse_message(every_row)));
  EXPECT_TRUE(std::equal(all.begin(), all.begin() + snapshot::graphics_memory, want.begin()));

  // Each case gets its own copy of the good message, so the changes do not add up.
  const auto with = [&](auto change) {
    Bytes b = made;
    change(b);
    return b;
  };
  const Bytes row_bytes(row_size, 0x41);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"a row past row 25", with([&](Bytes& b) {
         b[11] |= 0x02;  // bit 25
         // The added row makes the length agree with a mask of three bits, so the row's number is
         // the one thing wrong.
         b.insert(b.end(), row_bytes.begin(), row_bytes.end());
       })},
      {"the mask's top byte", with([&](Bytes& b) { b[11] = 0x80; })},
      {"a byte short", with([](Bytes& b) { b.pop_back(); })},
      {"a byte more", with([](Bytes& b) { b.push_back(0); })},
      {"a row fewer than the mask", with([](Bytes& b) { b.resize(b.size() - row_size); })},
      {"a row more than the mask",
       with([&](Bytes& b) { b.insert(b.end(), row_bytes.begin(), row_bytes.end()); })},
      {"no mask", Bytes(made.begin(), made.begin() + 11)},
      {"half a mask", Bytes(made.begin(), made.begin() + 13)},
      {"a head cut short", Bytes(made.begin(), made.begin() + 8)},
      {"a mode that is neither", with([](Bytes& b) { b[5 + snapshot::mode] = 2; })},
      {"head only, a byte more",
       [&] {
         Bytes b = head_only;
         b.push_back(0);
         return b;
       }()},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_message(c.bytes)) << c.what;

  // A rows message of the other mode is not put on a snapshot: the mode changes whole.
  ScreenSnapshot graphics{};
  // The message came from a host in text mode, mode 0.
  graphics[snapshot::mode] = 1;
  const ScreenSnapshot before = graphics;
  EXPECT_FALSE(apply_rows(graphics, *msg));
  // A refusal must leave the snapshot as it was, with not even the head written.
  EXPECT_EQ(graphics, before);
  const auto whole_bytes = whole_message(17, before);
  // Here the modes agree, so it is the message's type that apply_rows refuses.
  EXPECT_FALSE(apply_rows(graphics, *parse_message(whole_bytes)));
}

TEST(NetworkProtocol, FreshJoinCodesHaveEightSymbolsOfFiveBitsEach) {
  const std::string code = make_join_code(123456789);
  EXPECT_EQ(code.size(), 8u);
  // Five bits choose one of 32 symbols, so eight symbols hold 40 bits.
  EXPECT_EQ(code_symbols.size(), 32u);
  EXPECT_EQ(code.find_first_not_of(code_symbols), std::string::npos);
  EXPECT_NE(make_join_code(1), make_join_code(2));
  // Bit 39 is the highest of the 40; a code that dropped it would equal the code for 0.
  EXPECT_NE(make_join_code(0), make_join_code(std::uint64_t{1} << 39));  // all 40 bits count
  EXPECT_EQ(normal_join_code(code), code);
  EXPECT_EQ(shown_join_code("K7QZP3MA"), "K7QZ-P3MA");
  // A dash parts each group of four and none follows the last.
  EXPECT_EQ(shown_join_code("K7QZP3MAK7QZ"), "K7QZ-P3MA-K7QZ");
}

TEST(NetworkProtocol, TypedJoinCodes) {
  struct Case {
    const char* typed;
    // The code as normal_join_code gives it, or nullopt where it must be refused. Length is judged
    // once the dashes are gone: "K7QZ-P3M-" has nine characters but seven symbols.
    std::optional<std::string> plain;
  };
  const Case cases[] = {
      {"K7QZ-P3MA", "K7QZP3MA"},
      {"k7qzp3ma", "K7QZP3MA"},
      {"-k7-qz-p3-ma-", "K7QZP3MA"},
      {"ABCDEFGHJKLMNPQR", "ABCDEFGHJKLMNPQR"},  // 16, the most
      {"ABCDEFGHJKLMNPQRS", std::nullopt},       // 17
      {"K7QZP3M", std::nullopt},                 // 7
      {"K7QZ-P3M-", std::nullopt},               // '-' is no symbol
      {"K7QZP3M0", std::nullopt},                // 0, 1, I and O read as each other
      {"K7QZP3M1", std::nullopt},
      {"K7QZP3MI", std::nullopt},
      {"K7QZP3MO", std::nullopt},
      {"K7QZ P3MA", std::nullopt},
      {"  k7qz-p3ma\t", "K7QZP3MA"},  // blanks around it, as pasted
      {" \t ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normal_join_code(c.typed), c.plain) << c.typed;
}

TEST(NetworkProtocol, EveryMessageFitsTheLargestSize) {
  // Every other byte changed: as many runs as a change can have.
  ScreenSnapshot before{}, after{};
  // Sent as separate runs, each changed byte would cost four bytes of header and itself: five
  // bytes for every two of the screen.
  for (std::size_t i = 0; i < after.size(); i += 2) after[i] = 1;
  EXPECT_LE(changes_message(1, before, after).size(), max_message_size);
  // Cleared first, so that only every fifth byte differs. Four unchanged bytes lie between, as
  // many as a run's header, so separate runs cost as much as sending the gaps.
  after = {};
  for (std::size_t i = 0; i < after.size(); i += 5) after[i] = 2;
  EXPECT_LE(changes_message(1, before, after).size(), max_message_size);
  EXPECT_LE(whole_message(1, after).size(), max_message_size);
}

TEST(Protocol, PingsCarryTheirStampBackAndOtherVersionsAreToldToUpdate) {
  const Bytes ping = stamp_message(Type::ping, 9, 123456);
  const auto msg = parse_message(ping);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->type, Type::ping);
  EXPECT_EQ(msg->stamp, 123456u);
  const Bytes pong = stamp_message(Type::pong, 10, 123456);
  EXPECT_EQ(parse_message(pong)->stamp, 123456u);
  // One byte off the end leaves the stamp incomplete.
  EXPECT_FALSE(parse_message(std::span(ping).first(ping.size() - 1)));
  // The refusals below rest on this number: 3 and 5 are the versions on either side of it, and one
  // text names 4. A new version must change them too.
  EXPECT_EQ(protocol_version, 4);
  // The number passed is the host's version. At 3 the host is behind this program and must update;
  // at 5 this program is.
  EXPECT_NE(refusal_text(Refusal::version, 3).find("update the host's"), std::string::npos);
  EXPECT_NE(refusal_text(Refusal::version, 5).find("update this"), std::string::npos);
  EXPECT_NE(refusal_text(Refusal::version, 3).find("version 3 and this program version 4"),
            std::string::npos);
}

}  // namespace
}  // namespace net
