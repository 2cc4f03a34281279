#include "compare/passes.h"

#include <algorithm>
#include <array>
#include <optional>

#include "compare/listing.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

// Columns 2 to 62 of the progress row are blanked before each pair of keys.
constexpr std::size_t kProgressWidth = 61;

struct Pass;

// What the compare step does once its rule has acted.
enum class Move { pairStep, nextOfListing1, nextOfListing2 };

// Where the sweep found a listing at its end.
enum class EndedAt { pairStep, compareStep };

struct PassPlan {
  PassTag tag;
  std::string_view report;
  int reportChannel;
  std::string_view completion;
  int completionColumn;
  const callsite::PassSites& sites;
  // The pass's sweep, built for its own compare step.
  void (*sweep)(Pass&);
  // What the pass still does when a listing has ended, before its completion.
  void (*listing1Ended)(Pass&, EndedAt);
  void (*listing2Ended)(Pass&);
};

// What one pass works on. The listings start afresh in every pass.
struct Pass {
  Console& console;
  ChannelTable& channels;
  const PassPlan& plan;
  RunFindings& findings;
  Listing one{kListing1Channel, {}, {}};
  Listing two{kListing2Channel, {}, {}};

  Pass(Console& c, ChannelTable& t, const PassPlan& p, RunFindings& f)
      : console(c), channels(t), plan(p), findings(f) {
    one.findings = &f.listing1;
    two.findings = &f.listing2;
  }
  // Also while a failure unwinds: what was read until then is told after the run.
  ~Pass() {
    findings.listing1.lines = std::max(findings.listing1.lines, one.linesRead());
    findings.listing2.lines = std::max(findings.listing2.lines, two.linesRead());
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // Reads the next entry of listing 1 or 2; false when the listing has ended.
  bool readNextOne(EndTest endTest = EndTest::afterFirstRead) {
    return readEntryOn<kListing1Channel>(channels, one, plan.sites, endTest) ==
           EntryResult::entryRead;
  }
  bool readNextTwo(EndTest endTest = EndTest::afterFirstRead) {
    return readEntryOn<kListing2Channel>(channels, two, plan.sites, endTest) ==
           EntryResult::entryRead;
  }

  // Shows the keys on the progress row and writes the entry's whole line to the report. Kept out
  // of the sweep, which takes in line all else it calls.
  [[gnu::noinline]] void report(std::string_view key1, std::string_view key2,
                                std::string_view line) {
    showProgress(console, plan.tag, plan.sites, key1, key2);
    atStep(plan.sites.writeReport);
    channels.writeLine(plan.reportChannel, line);
  }

  void reportUpload(std::string_view key2) {
    findings.noteUploaded(one.keyOrder);
    report(one.key(), key2, one.line());
  }

  // A board name padded with blanks up to its extension ("FOO      GIF") keeps them in its key,
  // which no key of listing 1 ends with: the download pass reports every one of them.
  void reportDownload(std::string_view key1) {
    const std::string_view key2 = two.key();
    if (key2.size() == kKeyLength && key2.back() == ' ' && findings.listing2.paddedNameAt == 0) {
      findings.listing2.paddedNameAt = two.linesRead();
    }
    findings.noteDownloaded(two.keyOrder);
    report(key1, key2, two.line());
  }

  void reportCommon() {
    findings.noteCommon(one, two);
    report(one.key(), two.key(), two.line());
  }

  // A read of a listing failed: which one, and at which of its lines, for the words after the
  // run.
  void noteReadFailure(ErrorNumber error) const {
    const callsite::PassSites& sites = plan.sites;
    const std::uint16_t site = currentCallSite;
    const bool first = site == sites.readListing1 || site == sites.testEndListing1;
    if (!first && site != sites.readListing2 && site != sites.testEndListing2) return;
    std::optional<ListingFailure>& failure =
        (first ? findings.listing1 : findings.listing2).failure;
    const Listing& listing = first ? one : two;
    if (!failure) failure = ListingFailure{error, false, listing.linesRead() + 1};
  }
};

// The upload pass writes the listing-1 lines whose key listing 2 lacks.
Move uploadCompareStep(Pass& pass) {
  const Listing& one = pass.one;
  const Listing& two = pass.two;
  if (one.keyIsEmpty()) return Move::nextOfListing1;
  if (two.keyIsEmpty()) return Move::nextOfListing2;
  if (sameKey(one, two)) return Move::pairStep;
  if (keySortsBefore(one, two)) {
    pass.reportUpload(two.key());
    return Move::nextOfListing1;
  }
  return Move::nextOfListing2;
}

// The download pass writes the listing-2 lines whose key listing 1 lacks.
Move downloadCompareStep(Pass& pass) {
  const Listing& one = pass.one;
  const Listing& two = pass.two;
  if (two.keyBeginsWithBlank()) return Move::nextOfListing2;
  if (sameKey(one, two)) return Move::pairStep;
  if (keySortsBefore(two, one)) {
    pass.reportDownload(one.key());
    return Move::nextOfListing2;
  }
  return Move::nextOfListing1;
}

// The common pass writes the listing-2 lines whose key listing 1 holds too.
Move commonCompareStep(Pass& pass) {
  const Listing& one = pass.one;
  const Listing& two = pass.two;
  if (two.keyBeginsWithBlank()) return Move::nextOfListing2;
  if (sameKey(one, two)) {
    pass.reportCommon();
    return Move::pairStep;
  }
  if (keySortsBefore(two, one)) return Move::nextOfListing2;
  return Move::nextOfListing1;
}

void nothingLeftToReport(Pass&) {}
void nothingLeftToReport(Pass&, EndedAt) {}

// Listing 2 ended in the upload pass: every listing-1 entry left is lacking from it, the current
// one included, passing over empty keys as the pass does.
void reportRestOfListing1(Pass& pass) {
  do {
    if (!pass.one.keyIsEmpty()) pass.reportUpload("");
  } while (pass.readNextOne());
}

// Listing 1 ended in the download pass: every listing-2 entry left is lacking from it, passing
// over keys that begin with a blank. The current entry is lacking too when the compare step had
// moved on from it to listing 1; at the pair step it has just matched, or was never read.
void reportRestOfListing2(Pass& pass, EndedAt endedAt) {
  const auto reportCurrent = [&pass] {
    if (!pass.two.keyBeginsWithBlank()) pass.reportDownload("");
  };
  if (endedAt == EndedAt::compareStep) reportCurrent();
  while (pass.readNextTwo(EndTest::beforeEveryRead)) reportCurrent();
}

// One forward sweep: the pair step reads an entry of listing 1, then one of listing 2; the
// compare step applies the pass's rules, which go back to the pair step or read on in one
// listing. The first read that finds either listing at its end ends the sweep. Its reads are
// taken in line (flatten), and so is the compare step, which each pass's sweep is built for: they
// come for every line, and their calls cost a twentieth of a run.
// The pass's steps are its template's too, so that each line's step is a constant to store.
template <Move (*kCompareStep)(Pass&), const callsite::PassSites& kSites>
[[gnu::flatten]] void sweep(Pass& pass) {
  const auto readOne = [&pass] {
    return readEntryOn<kListing1Channel>(pass.channels, pass.one, kSites) == EntryResult::entryRead;
  };
  const auto readTwo = [&pass] {
    return readEntryOn<kListing2Channel>(pass.channels, pass.two, kSites) == EntryResult::entryRead;
  };
  Move move = Move::pairStep;
  for (;;) {
    switch (move) {
      case Move::pairStep:
        if (!readOne()) return pass.plan.listing1Ended(pass, EndedAt::pairStep);
        if (!readTwo()) return pass.plan.listing2Ended(pass);
        break;
      case Move::nextOfListing1:
        if (!readOne()) return pass.plan.listing1Ended(pass, EndedAt::compareStep);
        break;
      case Move::nextOfListing2:
        if (!readTwo()) return pass.plan.listing2Ended(pass);
        break;
    }
    move = kCompareStep(pass);
  }
}

constexpr PassPlan kUploadPlan{.tag = PassTag::ul,
                               .report = "UL.DAT",
                               .reportChannel = 3,
                               .completion = "Upload completed...",
                               .completionColumn = 1,
                               .sites = callsite::kUpload,
                               .sweep = sweep<uploadCompareStep, callsite::kUpload>,
                               .listing1Ended = nothingLeftToReport,
                               .listing2Ended = reportRestOfListing1};
constexpr PassPlan kDownloadPlan{.tag = PassTag::dl,
                                 .report = "DL.DAT",
                                 .reportChannel = 4,
                                 .completion = "Download completed...",
                                 .completionColumn = 26,
                                 .sites = callsite::kDownload,
                                 .sweep = sweep<downloadCompareStep, callsite::kDownload>,
                                 .listing1Ended = reportRestOfListing2,
                                 .listing2Ended = nothingLeftToReport};
constexpr PassPlan kCommonPlan{.tag = PassTag::co,
                               .report = "COMMON.DAT",
                               .reportChannel = 5,
                               .completion = "Common completed...",
                               .completionColumn = 52,
                               .sites = callsite::kCommon,
                               .sweep = sweep<commonCompareStep, callsite::kCommon>,
                               .listing1Ended = nothingLeftToReport,
                               .listing2Ended = nothingLeftToReport};

// Opens a listing for input; a failure is noted for the words after the run.
void openListing(ChannelTable& channels, std::string_view name, int channel,
                 ListingFindings& found) {
  try {
    channels.openChannel(name, channel, ChannelMode::input);
  } catch (const RunTimeError& error) {
    if (!found.failure) found.failure = ListingFailure{error.number, true, 0};
    throw;
  }
}

void runPass(Console& console, ChannelTable& channels, const ListingNames& names,
             const PassPlan& plan, RunFindings& findings) {
  const callsite::PassSites& sites = plan.sites;
  atStep(sites.openListing1);
  openListing(channels, names.listing1, kListing1Channel, findings.listing1);
  atStep(sites.openListing2);
  openListing(channels, names.listing2, kListing2Channel, findings.listing2);
  atStep(sites.openReport);
  channels.openChannel(plan.report, plan.reportChannel, ChannelMode::output);

  {
    Pass pass(console, channels, plan, findings);
    try {
      plan.sweep(pass);
    } catch (const RunTimeError& error) {
      pass.noteReadFailure(error.number);
      throw;
    }
  }
  if (plan.tag == PassTag::ul) findings.sortUploaded();

  atStep(sites.closePass);
  channels.closeChannels({kListing1Channel, kListing2Channel, plan.reportChannel});
  atStep(sites.locateCompletion);
  console.locate(kCompletionRow, plan.completionColumn);
  console.printLine(plan.completion);
}

}  // namespace

void showProgress(Console& console, PassTag tag, const callsite::PassSites& sites,
                  std::string_view key1, std::string_view key2) {
  atStep(sites.locateProgress);
  const bool zoned = tag != PassTag::co;
  console.printLatestRow({kProgressRow, 2, kProgressWidth, zoned, zoned ? key1 : "", key2});
}

void runPasses(Console& console, ChannelTable& channels, const ListingNames& names,
               RunFindings& findings) {
  findings.names = names;
  runPass(console, channels, names, kUploadPlan, findings);
  runPass(console, channels, names, kDownloadPlan, findings);
  runPass(console, channels, names, kCommonPlan, findings);
  console.printLine("");
  console.printLine(kClosingMessage);
  atStep(callsite::kEndProgram);
  endProgram();
}

}  // namespace twolist
