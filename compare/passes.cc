#include "compare/passes.h"

#include <array>

#include "compare/listing.h"
#include "runtime/errors/run_time_error.h"

namespace twolist {
namespace {

constexpr std::string_view kProgressBlank =
    "                                                             ";
static_assert(kProgressBlank.size() == 61);

struct PassPlan {
  PassTag tag;
  std::string_view report;
  int reportChannel;
  std::string_view completion;
  int completionColumn;
  const callsite::PassSites& sites;
};

constexpr PassPlan kUploadPlan{PassTag::ul, "UL.DAT", 3, "Upload completed...", 1,
                               callsite::kUpload};
constexpr PassPlan kDownloadPlan{PassTag::dl, "DL.DAT", 4, "Download completed...", 26,
                                 callsite::kDownload};
constexpr PassPlan kCommonPlan{PassTag::co, "COMMON.DAT", 5, "Common completed...", 52,
                               callsite::kCommon};

// What one pass works on. The listings start afresh in every pass.
struct Pass {
  Console& console;
  ChannelTable& channels;
  const PassPlan& plan;
  Listing one{kListing1Channel, {}, {}};
  Listing two{kListing2Channel, {}, {}};
};

bool ended(Pass& pass, Listing& listing) {
  return readEntry(pass.channels, listing, pass.plan.sites) == EntryResult::listingEnded;
}

void report(Pass& pass, std::string_view key1, std::string_view key2, std::string_view line) {
  showProgress(pass.console, pass.plan.tag, pass.plan.sites, key1, key2);
  atStep(pass.plan.sites.writeReport);
  pass.channels.writeLine(pass.plan.reportChannel, line);
}

bool beginsWithBlank(std::string_view key) { return !key.empty() && key.front() == ' '; }

// Listing 2 ended in the upload pass: every listing-1 entry left is lacking from it, the current
// one included, passing over empty keys as the pass does.
void reportRestOfListing1(Pass& pass) {
  do {
    if (!pass.one.key.empty()) report(pass, pass.one.key, "", pass.one.line);
  } while (!ended(pass, pass.one));
}

void uploadSweep(Pass& pass) {
  Listing& one = pass.one;
  Listing& two = pass.two;
  for (;;) {  // pair step
    if (ended(pass, one)) return;
    if (ended(pass, two)) return reportRestOfListing1(pass);
    for (;;) {  // compare step
      if (one.key.empty()) {
        if (ended(pass, one)) return;
      } else if (two.key.empty()) {
        if (ended(pass, two)) return reportRestOfListing1(pass);
      } else if (one.key == two.key) {
        break;
      } else if (sortsBefore(one.key, two.key)) {
        report(pass, one.key, two.key, one.line);
        if (ended(pass, one)) return;
      } else {
        if (ended(pass, two)) return reportRestOfListing1(pass);
      }
    }
  }
}

void reportListing2Entry(Pass& pass) {
  if (!beginsWithBlank(pass.two.key)) report(pass, "", pass.two.key, pass.two.line);
}

// Listing 1 ended in the download pass: every listing-2 entry left is lacking from it, the
// current one unless it has just matched, passing over keys that begin with a blank.
void reportRestOfListing2(Pass& pass, bool currentLacking) {
  if (currentLacking) reportListing2Entry(pass);
  // Even when listing 2 has not been read in this pass, its end is asked first: a listing 2
  // with no line then adds nothing, as it was never read at all.
  pass.two.started = true;
  while (!ended(pass, pass.two)) reportListing2Entry(pass);
}

void downloadSweep(Pass& pass) {
  Listing& one = pass.one;
  Listing& two = pass.two;
  for (;;) {  // pair step
    if (ended(pass, one)) return reportRestOfListing2(pass, false);
    if (ended(pass, two)) return;
    for (;;) {  // compare step
      if (beginsWithBlank(two.key)) {
        if (ended(pass, two)) return;
      } else if (one.key == two.key) {
        break;
      } else if (sortsBefore(two.key, one.key)) {
        report(pass, one.key, two.key, two.line);
        if (ended(pass, two)) return;
      } else {
        if (ended(pass, one)) return reportRestOfListing2(pass, true);
      }
    }
  }
}

void commonSweep(Pass& pass) {
  Listing& one = pass.one;
  Listing& two = pass.two;
  for (;;) {  // pair step
    if (ended(pass, one) || ended(pass, two)) return;
    for (;;) {  // compare step
      if (beginsWithBlank(two.key)) {
        if (ended(pass, two)) return;
      } else if (one.key == two.key) {
        report(pass, one.key, two.key, two.line);
        break;
      } else if (sortsBefore(two.key, one.key)) {
        if (ended(pass, two)) return;
      } else {
        if (ended(pass, one)) return;
      }
    }
  }
}

void runPass(Console& console, ChannelTable& channels, const ListingNames& names,
             const PassPlan& plan, void (*sweep)(Pass&)) {
  const callsite::PassSites& sites = plan.sites;
  atStep(sites.openListing1);
  channels.openChannel(names.listing1, kListing1Channel, ChannelMode::input);
  atStep(sites.openListing2);
  channels.openChannel(names.listing2, kListing2Channel, ChannelMode::input);
  atStep(sites.openReport);
  channels.openChannel(plan.report, plan.reportChannel, ChannelMode::output);

  Pass pass{console, channels, plan};
  sweep(pass);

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
  console.locate(kProgressRow, 2);
  console.printLine(kProgressBlank);
  atStep(sites.locateProgressKeys);
  console.locate(kProgressRow, 2);
  if (tag != PassTag::co) console.printZoned(key1);
  console.printLine(key2);
}

void runPasses(Console& console, ChannelTable& channels, const ListingNames& names) {
  runPass(console, channels, names, kUploadPlan, uploadSweep);
  runPass(console, channels, names, kDownloadPlan, downloadSweep);
  runPass(console, channels, names, kCommonPlan, commonSweep);
  console.printLine("");
  console.printLine(kClosingMessage);
  atStep(callsite::kEndProgram);
  endProgram();
}

}  // namespace twolist
