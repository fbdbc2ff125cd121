/*
 * Answers the page's history requests. Arguments are checked on the main thread, the store work
 * goes to the history worker through History::ask, and the reply is sent once the result is back
 * on the main thread. What a read needs from History, such as the keep choice and the stretch of
 * presence under way, is taken before the work is queued and captured by value, because those
 * fields belong to the main thread. Bad arguments are refused before any store work is queued.
 */
#include "history/history_commands.h"

#include "base/files.h"
#include "base/translate.h"
#include "history/history_csv.h"

namespace hoonk {

namespace {

using Shared = std::shared_ptr<Responder>;

// The view's word on the history: whether it is recording, and why not as the code the page puts in words
// (the same as get_history_status gives).
json recording_json(const HistoryStatus& status, bool keep) {
  // With `keep` false the status is not looked at: the answer is "off" even while the store has a
  // failure of its own.
  json told = History::status_json(status, keep);
  return {{"recording", told["kept"]}, {"reason", told["reason"]}};
}

Result<DayNumber> date_arg(const json& args, std::string_view cmd, const char* name) {
  auto it = args.find(name);
  if (it == args.end()) return make_error(invalid_argument(cmd, name, "missing"));
  // This check has to come before get<std::string>(), which throws on any other JSON type. A
  // number such as 20260329 ends here as a refused argument.
  if (!it->is_string()) return make_error(invalid_argument(cmd, name, "expected a date \"YYYY-MM-DD\""));
  auto day = parse_date(it->get<std::string>());
  if (!day)
    return make_error(
        invalid_argument(cmd, name, "`" + it->get<std::string>() + "` is not a date \"YYYY-MM-DD\""));
  return *day;
}

json stretch_json(const Stretch& s) {
  json stretch = {{"state", stretch_state_name(s.state)},
                  {"start", s.start_ms},
                  {"end", s.end_ms},
                  {"utcOffset", s.utc_offset}};
  // Active and away stretches get no `reason` key at all; a present one always has it, as null
  // when the stored reason is empty.
  if (s.state == StretchState::Present) stretch["reason"] = s.reason.empty() ? json(nullptr) : json(s.reason);
  return stretch;
}

// {"call": 2400, "": 60} -> {"call": 2400, "unknown": 60}: time present without input by reason, "unknown"
// for a history that did not keep one.
json present_json(const DaySummary& day) {
  // Starts as an object so that a day without presence gives {} and not null, which is what a
  // default json would be.
  json by_reason = json::object();
  for (const auto& [reason, seconds] : day.present_seconds)
    by_reason[reason.empty() ? "unknown" : reason] = seconds;
  return by_reason;
}

void record(const json& args, History& history, Shared responder) {
  auto entries = args.find("entries");
  if (entries == args.end())
    return responder->reject(invalid_argument("record_history", "entries", "missing"));
  // Two levels of failure: an error here refuses the whole request, while single bad entries come
  // back in `refused` and leave the rest of the batch usable.
  auto parsed = parse_history_entries(*entries, history.now_ms());
  if (!parsed) return responder->reject(invalid_argument("record_history", "entries", parsed.error()));
  // The page's answer to the way out's call for what it holds: queued below before the worker's last flush.
  if (auto last = args.find("last"); last != args.end() && last->is_boolean() && last->get<bool>())
    history.hear_last_report();
  // Comes after the check of `last`, so the way out hears the last report even while the history
  // is off. The page gets a success here, not an error, so it has no reason to keep the entries
  // for another try.
  if (!history.keep()) return responder->resolve(recording_json({}, false));
  json refused = json::array();
  for (const RefusedEntry& r : parsed.value().refused)
    refused.push_back({{"index", r.index}, {"reason", r.reason}});
  // Read before the batch is moved into the work below, since a moved-from batch no longer tells
  // what it held.
  const bool changes = !parsed.value().batch.empty();
  // Entries that were refused are gone for good; a batch that could not be written is an error, so that
  // the page keeps its entries for another try.
  history.ask<Reply>(
      [batch = std::move(parsed.value().batch), refused = std::move(refused)](HistoryStore& store) -> Reply {
        HistoryStatus status = store.record(batch);
        if (!status.recording)
          return make_error("History is not being kept: " + status.reason.value_or("the store is not open"));
        return json{{"recording", true}, {"refused", refused}};
      },
      [responder, &history, changes](Reply reply) {
        // reply.ok() is read before the reply is moved away. The listener is told after the reply
        // has gone out, and only when entries were really written: an empty or failed batch
        // changes nothing for the view.
        const bool written = reply.ok() && changes;
        responder->reply(std::move(reply));
        if (written) history.tell_change();
      });
}

void get_status(History& history, Shared responder) {
  const bool keep = history.keep();
  // The status is read on the worker, where the store is used; only `keep` is fixed at the time of
  // the request.
  history.ask<json>([keep](HistoryStore& store) { return History::status_json(store.status(), keep); },
                    [responder](json status) { responder->resolve(std::move(status)); });
}

void load_days(const json& args, History& history, Shared responder) {
  constexpr std::string_view cmd = "load_history_days";
  auto from = date_arg(args, cmd, "from");
  auto to = date_arg(args, cmd, "to");
  auto today = date_arg(args, cmd, "today");
  // When several dates are bad, the first one in the order from, to, today is reported. value()
  // may be used below only because this loop has let all three through.
  for (const Result<DayNumber>* date : {&from, &to, &today})
    if (!*date) return responder->reject(date->error());
  if (to.value() < from.value()) return responder->reject(invalid_argument(cmd, "to", "is before `from`"));
  // Both ends count, so a difference of 999 is 1000 days and passes, while a difference of 1000 is
  // 1001 days and is refused.
  if (to.value() - from.value() >= kMaxDaysPerLoad)
    return responder->reject(
        invalid_argument(cmd, "to", "at most " + std::to_string(kMaxDaysPerLoad) + " days at once"));
  history.ask<Reply>(
      [from = from.value(), to = to.value(), today = today.value(), keep = history.keep(),
       open = history.open_present()](HistoryStore& store) -> Reply {
        // `open` is the stretch of presence still running, which the store does not hold yet. It
        // was measured when the request came in, so time spent waiting for the worker is not
        // counted.
        auto report = store.load_days(from, to, today, open);
        if (!report) return make_error("Cannot read the history: " + report.error());
        json days = json::array();
        for (const DaySummary& d : report.value().days)
          days.push_back({{"date", format_date(d.day)},
                          {"focusSeconds", d.focus_seconds},
                          {"nags", d.nags},
                          {"awaySeconds", d.away_seconds},
                          {"longestActiveSeconds", d.longest_active_seconds},
                          {"presentSeconds", present_json(d)}});
        json reply = recording_json(store.status(), keep);
        reply["streak"] = report.value().streak;
        reply["days"] = std::move(days);
        return reply;
      },
      [responder](Reply reply) { responder->reply(std::move(reply)); });
}

void load_day(const json& args, History& history, Shared responder) {
  auto date = date_arg(args, "load_history_day", "date");
  if (!date) return responder->reject(date.error());
  history.ask<Reply>(
      [day = date.value(), open = history.open_present()](HistoryStore& store) -> Reply {
        // The running stretch is handed over whatever date was asked for; this function does not
        // sort out which day it belongs to.
        auto detail = store.load_day(day, open);
        if (!detail) return make_error("Cannot read the history: " + detail.error());
        json stretches = json::array(), nags = json::array();
        for (const Stretch& s : detail.value().stretches) stretches.push_back(stretch_json(s));
        for (const Nag& n : detail.value().nags)
          nags.push_back({{"at", n.at_ms}, {"utcOffset", n.utc_offset}});
        return json{
            {"date", format_date(day)}, {"stretches", std::move(stretches)}, {"nags", std::move(nags)}};
      },
      [responder](Reply reply) { responder->reply(std::move(reply)); });
}

// Works in two steps: the dialog answers first, then the worker reads and writes. The keep choice
// is not asked, so a history that is no longer recorded can still be exported.
void export_csv(History& history, const ChooseFile& choose_file, Shared responder) {
  FileDialogOptions options;
  options.mode = FileDialogOptions::Mode::Save;
  // TRANSLATORS: title of the dialog that saves the whole history as a file.
  options.title = tr("Export history");
  options.default_path = "hoonk-history.csv";
  // TRANSLATORS: name of the file type in the export dialog's filter (comma-separated values).
  options.filters = {{tr("CSV"), {"csv"}}};
  // `history` outlives every dialog: it lives until the process ends.
  choose_file(options, [&history, responder](Result<std::vector<std::string>> chosen) {
    if (!chosen) return responder->reject("Cannot export the history: " + chosen.error());
    // An empty list means the user cancelled. That is a success with null, and it must be caught
    // before front() is called below.
    if (chosen.value().empty()) return responder->resolve(nullptr);
    history.ask<Reply>(
        [path = chosen.value().front()](HistoryStore& store) -> Reply {
          auto all = store.load_all();
          // A failed read returns before the chosen file is touched.
          if (!all) return make_error("Cannot read the history: " + all.error());
          if (auto written = write_chosen_file_atomically(path, history_csv(all.value())); !written)
            return make_error("Cannot export the history: " + written.error());
          return json{{"path", path}};
        },
        [responder](Reply reply) { responder->reply(std::move(reply)); });
  });
}

void clear(History& history, Shared responder) {
  history.ask<Reply>(
      [&history](HistoryStore& store) -> Reply {
        if (auto cleared = store.clear(); !cleared)
          return make_error("Cannot clear the history: " + cleared.error());
        // Must happen in this same task: ask() writes the backlog as soon as the work returns,
        // which would put old stretches back into the history just cleared. After a failed clear
        // the backlog stays for its next try.
        history.forget_backlog();
        return json::object();
      },
      [responder](Reply reply) { responder->reply(std::move(reply)); });
}

}  // namespace

// The names are checked before the responder is moved, so a caller that gets false can still
// answer with it. After true the caller's responder is spent.
bool run_history_command(std::string_view cmd, const json& args, History& history,
                         const ChooseFile& choose_file, Responder& responder) {
  if (cmd != "record_history" && cmd != "load_history_days" && cmd != "load_history_day" &&
      cmd != "export_history" && cmd != "clear_history" && cmd != "get_history_status")
    return false;
  // Shared because std::function needs callables that can be copied, and the answer may be given
  // by a callback long after this function has returned.
  auto shared = std::make_shared<Responder>(std::move(responder));
  // The last branch takes whatever is left, which is clear_history only as long as the check above
  // and this chain list the same names. A command added to the check alone would empty the
  // history.
  if (cmd == "record_history")
    record(args, history, shared);
  else if (cmd == "load_history_days")
    load_days(args, history, shared);
  else if (cmd == "load_history_day")
    load_day(args, history, shared);
  else if (cmd == "get_history_status")
    get_status(history, shared);
  else if (cmd == "export_history")
    export_csv(history, choose_file, shared);
  else
    clear(history, shared);
  // Also true when the arguments were refused: the command was recognised and has been answered.
  return true;
}

}  // namespace hoonk
