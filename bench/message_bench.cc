// Speed of loading a message file's header block, the per-file core of a run: LoadFromFile of a
// realistic 2 KB header block (Received lines, folded headers, display names, encoded words,
// the Date in the middle) and ValueOf("Date"), the file in the page cache, with the real file
// system, time zone and locale. The body is 1 KB or 1 MB: only the chunk holding the header
// block is read, so both should load equally fast. LoadFromStream shows the same work without
// the system calls, OpenReadClose the system calls without the work: a bare open, one read of
// the 32 KB chunk and close of the same file; StatOpenLockReadClose adds the existence test and
// the shared lock a load must make, the least a load can cost. BM_HostileHeaders (at the
// end) shows the worst header blocks taking time and memory in proportion to their size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "batch/stamp_file.h"
#include "common/exceptions.h"
#include "common/text_convert.h"
#include "maildate/mail_date.h"
#include "message/message.h"
#include "platform/services.h"
#include "tests/support/compound_file_writer.h"

namespace {

using namespace quillmark;

const std::string kHeaderBlock =
    "Return-Path: <taro.yamada@example.co.jp>\r\n"
    "Received: from mail.example.co.jp (mail.example.co.jp [192.0.2.25])\r\n"
    "\tby mx.example.net (Postfix) with ESMTPS id 4F3A21C0042\r\n"
    "\tfor <hanako@example.net>; Wed, 12 Jan 2011 10:00:03 +0900 (JST)\r\n"
    "Received: from [10.0.0.12] (unknown [198.51.100.7])\r\n"
    "\tby mail.example.co.jp (Postfix) with ESMTPSA id 9B2E1A0031;\r\n"
    "\tWed, 12 Jan 2011 10:00:01 +0900 (JST)\r\n"
    "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.co.jp; s=mail;\r\n"
    "\tt=1294794001; bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\r\n"
    "\th=From:To:Cc:Subject:Date:Message-ID:MIME-Version:Content-Type;\r\n"
    "\tb=dzdVyOfAKCdLXdJOc9G2q8LoXSlEniSbav+yuU4zGeeruD00lszZVoG4ZHRNiYzR\r\n"
    "\t eV9bxuUB2YxU2A5bUtZHCNy0gb5UiBNvxzvXTfGhtXZQ1FYYfSr7r9wx7cUaE6Wl\r\n"
    "\t qX6z0FSI1rItP9ZfYd2mz4ZxGrAlvL8gY4o6Oq0u7o8=\r\n"
    "From: =?UTF-8?B?5bGx55SwIOWkqumDjg==?= <taro.yamada@example.co.jp>\r\n"
    "To: \"Suzuki, Hanako\" <hanako@example.net>,\r\n"
    " =?ISO-2022-JP?B?GyRCOzNLXBsoQg==?= <yamamoto@example.org>,\r\n"
    " team-leads@example.co.jp\r\n"
    "Cc: \"Sato (Sales)\" <sato@example.co.jp>, Ito <ito@example.co.jp>\r\n"
    "Subject: =?UTF-8?B?44CQ6YCj57Wh44CR5p2l6YCx44Gu5omT44Gh5ZCI44KP44Gb?=\r\n"
    " =?UTF-8?B?44Gr44Gk44GE44Gm?= (Re: schedule)\r\n"
    "Date: Wed, 12 Jan 2011 10:00:00 +0900\r\n"
    "Message-ID: <4D2CFD10.5060807@example.co.jp>\r\n"
    "In-Reply-To: <4D2BA1F2.7010503@example.net>\r\n"
    "References: <4D2A8B31.2000108@example.co.jp>\r\n"
    " <4D2BA1F2.7010503@example.net>\r\n"
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.1; ja; rv:1.9.2.13)\r\n"
    " Gecko/20101207 Thunderbird/3.1.7\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative;\r\n"
    " boundary=\"------------090805000701020307070809\"\r\n"
    "X-Priority: 3 (Normal)\r\n"
    "Organization: Example Trading Co., Ltd.\r\n"
    "Disposition-Notification-To: <taro.yamada@example.co.jp>\r\n"
    "X-Spam-Status: No, score=-1.9 required=5.0 tests=BAYES_00,DKIM_SIGNED,\r\n"
    "\tDKIM_VALID,DKIM_VALID_AU,SPF_PASS autolearn=ham version=3.3.1\r\n"
    "X-Spam-Checker-Version: SpamAssassin 3.3.1 (2010-03-16) on mx.example.net\r\n"
    "Authentication-Results: mx.example.net; spf=pass smtp.mailfrom=example.co.jp;\r\n"
    "\tdkim=pass header.d=example.co.jp\r\n"
    "X-Virus-Scanned: amavisd-new at example.net\r\n"
    "List-Unsubscribe: <mailto:leave-team@example.co.jp>\r\n"
    "\r\n";

std::string bodyOf(size_t size) {
  std::string body;
  const std::string line = "This is a multi-part message in MIME format; body text line.\r\n";
  while (body.size() < size) body += line;
  body.resize(size);
  return body;
}

// A temporary folder, removed with its files when the program ends.
struct TemporaryFolder {
  TemporaryFolder() {
    char pattern[] = "/tmp/quillmark-bench-XXXXXX";
    if (::mkdtemp(pattern)) Path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
  }
  std::filesystem::path Path;
};

// One file per body size.
const std::u16string& fileWithBody(size_t size) {
  static const TemporaryFolder folder;
  static std::map<size_t, std::u16string> files;
  auto it = files.find(size);
  if (it == files.end()) {
    const std::filesystem::path path = folder.Path / ("body-" + std::to_string(size) + ".eml");
    std::ofstream(path, std::ios::binary) << kHeaderBlock << bodyOf(size);
    it = files.emplace(size, common::TextFromUtf8(path.string())).first;
  }
  return it->second;
}

// With `interpret`, a field is read too: the interpretation of the other headers, which the load
// puts off and stamping never asks for, on top.
void loadFromFile(benchmark::State& state, bool interpret) {
  const std::u16string& name = fileWithBody(static_cast<size_t>(state.range(0)));
  const platform::Services services = platform::SystemServices();
  for (auto _ : state) {
    message::TQmMessage msg(services);
    msg.LoadFromFile(name, true);
    benchmark::DoNotOptimize(msg.Headers().ValueOf(u"Date"));
    if (interpret) benchmark::DoNotOptimize(msg.Subject().size());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LoadFromFile(benchmark::State& state) { loadFromFile(state, false); }
BENCHMARK(BM_LoadFromFile)->Arg(1 << 10)->Arg(1 << 20);

void BM_LoadFromFileAndInterpret(benchmark::State& state) { loadFromFile(state, true); }
BENCHMARK(BM_LoadFromFileAndInterpret)->Arg(1 << 10);

// The reading half of stamping one file as the run does it: the load, the Date taken and
// converted, the moment packed; the zone asked once for the file.
void BM_ReadFileDate(benchmark::State& state) {
  const std::u16string& name = fileWithBody(static_cast<size_t>(state.range(0)));
  const platform::Services system = platform::SystemServices();
  for (auto _ : state) {
    const batch::ZoneAskedOnce zone(system.Zone);
    platform::FileIdentity read;
    benchmark::DoNotOptimize(
        batch::ReadFileDate(name, {system.Files, zone, system.Locale}, {}, read));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadFileDate)->Arg(1 << 10);

// The reading half for an Outlook item of about the given size, its attachment making up the
// rest: the submit time (Arg 1: the Date of the transport headers instead, the item having no
// submit time) read from a compound file of 512-byte sectors. Only the sectors on the chains
// followed are read, so a 20 MB item should cost little more than a 20 KB one.
const std::u16string& outlookItemOf(size_t size, bool headersOnly) {
  static const TemporaryFolder folder;
  static std::map<std::pair<size_t, bool>, std::u16string> files;
  auto it = files.find({size, headersOnly});
  if (it == files.end()) {
    testing::OutlookItemShape shape;
    if (!headersOnly) shape.SubmitTime = testing::FileTimeOf(1300152031);
    shape.UnicodeHeaders = kHeaderBlock;
    shape.Attachments = {bodyOf(size > 8 * 1024 ? size - 8 * 1024 : 0)};
    const std::filesystem::path path =
        folder.Path / ("item-" + std::to_string(size) + (headersOnly ? "-headers" : "") + ".msg");
    std::ofstream(path, std::ios::binary) << testing::WriteOutlookItem(shape).Bytes;
    it = files.emplace(std::pair(size, headersOnly), common::TextFromUtf8(path.string())).first;
  }
  return it->second;
}

void BM_ReadOutlookItemDate(benchmark::State& state) {
  const std::u16string& name =
      outlookItemOf(static_cast<size_t>(state.range(0)), state.range(1) != 0);
  const platform::Services system = platform::SystemServices();
  batch::StampOptions options;
  options.Kinds.Msg = true;
  for (auto _ : state) {
    const batch::ZoneAskedOnce zone(system.Zone);
    platform::FileIdentity read;
    benchmark::DoNotOptimize(
        batch::ReadFileDate(name, {system.Files, zone, system.Locale}, options, read));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadOutlookItemDate)
    ->Args({20 << 10, 0})
    ->Args({20 << 20, 0})
    ->Args({20 << 10, 1})
    ->Args({20 << 20, 1});

void BM_OpenReadClose(benchmark::State& state) {
  const std::string name = common::TextToUtf8(fileWithBody(static_cast<size_t>(state.range(0))));
  static char buffer[32768];
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the file");
      break;
    }
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadClose)->Arg(1 << 10)->Arg(1 << 20);

// OpenReadClose with the two system calls more that a load makes to check what it must: the
// existence test (stat) and the shared lock (fcntl), which close then gives back.
void BM_StatOpenLockReadClose(benchmark::State& state) {
  const std::string name = common::TextToUtf8(fileWithBody(static_cast<size_t>(state.range(0))));
  static char buffer[32768];
  for (auto _ : state) {
    struct stat st;
    const int fd = ::stat(name.c_str(), &st) == 0 ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
      state.SkipWithError("cannot open the file");
      break;
    }
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    benchmark::DoNotOptimize(::fcntl(fd, F_SETLK, &lock));
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatOpenLockReadClose)->Arg(1 << 10)->Arg(1 << 20);

void BM_LoadFromStream(benchmark::State& state) {
  const platform::Services services = platform::SystemServices();
  const std::string bytes = kHeaderBlock + bodyOf(1 << 10);
  for (auto _ : state) {
    message::TQmMemoryStream stream(bytes);
    message::TQmMessage msg(services);
    msg.LoadFromStream(stream, true);
    benchmark::DoNotOptimize(msg.Headers().ValueOf(u"Date"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadFromStream);

// ---------------------------------------------------------------------------------------------
// Hostile header blocks: the shapes that once took quadratic time or memory, at 1, 4 and 16 MB
// (decimal) of header block, each value folded over lines of 16,000 characters. One iteration is
// what stamping does with a file's header block — the load, ValueOf("Date") and ConvertMailDate —
// and the interpretation of the other headers, which the load puts off until a field is read. Time
// per MB shows in bytes_per_second; peak_per_block_byte is the most heap the iteration held at
// once, over the block's bytes; left_bytes what it had not given back at its end. All three should
// stay flat across the sizes.

// The heap in use and its peak while counting is on, through the replaceable operator new.
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gHeapInUse{0};
std::atomic<int64_t> gHeapPeak{0};

void countAllocation(void* p) {
  if (!p || !gCounting.load(std::memory_order_relaxed)) return;
  const auto size = static_cast<int64_t>(malloc_usable_size(p));
  const int64_t now = gHeapInUse.fetch_add(size, std::memory_order_relaxed) + size;
  int64_t peak = gHeapPeak.load(std::memory_order_relaxed);
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void countRelease(void* p) {
  if (p && gCounting.load(std::memory_order_relaxed))
    gHeapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

struct HostileCase {
  const char* Name;
  std::string_view Header;
  std::string_view Piece;
};

constexpr HostileCase kHostileCases[] = {
    {"subject_q", "Subject", "=?iso-8859-1?q?a?= "},
    {"from_b", "From", "=?utf-8?B?YQ==?= <a@b>,"},
    {"subject_undecodable", "Subject", "=?\?\?\?="},
    {"subject_big5", "Subject", "=?big5?q?a?= "},
    {"to_semicolons", "To", ";"},
    {"to_short_items", "To", "a,"},
    {"newsgroups_short", "Newsgroups", "a,"},
    {"content_type_params", "Content-Type", "; a=b"},
    {"date_huge", "Date", "x"},
    {"names_not_ascii", "", "\xe9: x\r\n"},
};

// A header block of about megabytes * 1,000,000 bytes: the case's header with its piece repeated
// and folded at 16,000 characters (or, without a header, the piece as whole lines), a Date line
// unless the case is the Date, and the end of the block.
std::string hostileBlock(const HostileCase& c, size_t megabytes) {
  const size_t size = megabytes * 1000000;
  std::string block;
  block.reserve(size + 1000);
  if (c.Header != "Date") block += "Date: Wed, 12 Jan 2011 10:00:00 +0900\r\n";
  if (c.Header.empty()) {
    while (block.size() < size) block += c.Piece;
  } else {
    block += c.Header;
    block += ": ";
    size_t lineLength = c.Header.size() + 2;
    while (block.size() < size) {
      if (lineLength + c.Piece.size() > 16000) {
        block += "\r\n ";
        lineLength = 1;
      }
      block += c.Piece;
      lineLength += c.Piece.size();
    }
    block += "\r\n";
  }
  block += "\r\nbody\r\n";
  return block;
}

void BM_HostileHeaders(benchmark::State& state) {
  const HostileCase& c = kHostileCases[state.range(0)];
  state.SetLabel(c.Name);
  const std::string block = hostileBlock(c, static_cast<size_t>(state.range(1)));
  const platform::Services services = platform::SystemServices();
  message::TQmMemoryStream stream(block);  // a file reads a chunk at a time: not counted
  int64_t peak = 0;
  int64_t left = 0;
  std::string stopped;   // the load's failure, shown in the label once counting is off
  stopped.reserve(256);  // taken before counting starts, so that keeping the text takes no heap
  for (auto _ : state) {
    stream.SetPosition(0);
    const int64_t before = gHeapInUse.load();
    gHeapPeak.store(before);
    gCounting.store(true);
    try {
      message::TQmMessage msg(services);
      msg.LoadFromStream(stream, true);
      const std::u16string date = msg.Headers().ValueOf(u"Date");
      benchmark::DoNotOptimize(msg.Subject().size());
      benchmark::DoNotOptimize(maildate::ConvertMailDate(date, services.Zone, services.Locale));
    } catch (const common::EConvertError&) {  // a Date that is no date
    } catch (const common::EQmException& e) {
      // More short lines than the loader's bound lets in: the load stops there.
      if (stopped.empty()) stopped = e.what();
    }
    gCounting.store(false);
    peak = std::max(peak, gHeapPeak.load() - before);
    left = std::max(left, gHeapInUse.load() - before);
  }
  if (!stopped.empty()) state.SetLabel(std::string(c.Name) + " (" + stopped + ")");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
  state.counters["peak_per_block_byte"] = static_cast<double>(peak) / block.size();
  state.counters["left_bytes"] = static_cast<double>(left);
}
BENCHMARK(BM_HostileHeaders)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kHostileCases) - 1, 1), {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

// The heap through malloc, so that countAllocation can ask for a block's size. GCC takes the
// free in operator delete for a mismatch with operator new; both are these.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  countAllocation(p);
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  countRelease(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
