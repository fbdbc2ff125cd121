#include "base/language.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace hoonk {

namespace {

// ASCII only, whatever the character set of the process's locale says.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool all_of(std::string_view text, bool (*is_class)(char)) { return std::all_of(text.begin(), text.end(), is_class); }

// A locale name, language[_territory][.codeset][@modifier] (a BCP 47 "de-AT" is taken too), reduced to what
// chooses a catalog. Only ASCII letters and digits get through: the tag made from it reaches the web engine.
struct LocaleName {
  std::string language;  // "de", lower case
  std::string region;    // "AT", upper case; empty when none
};

std::optional<LocaleName> parse_locale_name(std::string_view name) {
  name = name.substr(0, name.find('@'));
  name = name.substr(0, name.find('.'));
  const auto separator = name.find_first_of("_-");
  std::string_view language = name.substr(0, separator);
  std::string_view region = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  if (language.size() < 2 || language.size() > 3 || !all_of(language, &ascii_letter)) return std::nullopt;
  const bool region_ok = region.empty() || (region.size() == 2 && all_of(region, &ascii_letter)) ||
                         (region.size() == 3 && all_of(region, &ascii_digit));
  if (!region_ok) return std::nullopt;
  LocaleName parsed;
  for (char c : language) parsed.language += ascii_lower(c);
  for (char c : region) parsed.region += ascii_upper(c);
  return parsed;
}

bool is_c_locale(std::string_view name) { return name == "C" || name == "POSIX"; }

// What one entry says: a catalog, English, or nothing we have.
struct Choice {
  enum class Kind { Nothing, English, Catalog } kind = Kind::Nothing;
  std::string catalog;
  std::string tag;
  std::string gettext_name;  // the entry as LANGUAGE must say it for gettext to agree
};

Choice choose(std::string_view entry, std::span<const std::string> catalogs) {
  const std::string_view before_codeset = entry.substr(0, entry.find_first_of(".@"));
  // The C locale's English on its 24-hour clock, the one the command line writes times on: the page would
  // otherwise take plain "en" for the United States' 12-hour clock.
  if (is_c_locale(before_codeset)) return {Choice::Kind::English, "", "en-u-hc-h23", "C"};
  auto name = parse_locale_name(entry);
  if (!name) return {};
  const std::string tag = name->region.empty() ? name->language : name->language + "-" + name->region;
  auto shipped = [&](const std::string& catalog) {
    return std::find(catalogs.begin(), catalogs.end(), catalog) != catalogs.end();
  };
  auto catalog_choice = [&](const std::string& catalog, std::string page_tag) -> Choice {
    return {Choice::Kind::Catalog, catalog, std::move(page_tag), catalog};
  };

  if (!name->region.empty()) {
    const std::string exact = name->language + "_" + name->region;
    if (shipped(exact)) return catalog_choice(exact, tag);
  }
  if (name->language == "en") {
    const std::string gettext_name = name->region.empty() ? "en" : "en_" + name->region;
    return {Choice::Kind::English, "", tag, gettext_name};
  }
  // Variants counted as the one catalog of their language; a bare language gets the catalog's region, so
  // that the page need not guess which of them is meant.
  if (name->language == "pt" && shipped("pt_BR")) return catalog_choice("pt_BR", name->region.empty() ? "pt-BR" : tag);
  if (name->language == "zh") {
    const bool simplified = name->region.empty() || name->region == "CN" || name->region == "SG";
    if (simplified && shipped("zh_CN")) return catalog_choice("zh_CN", name->region.empty() ? "zh-CN" : tag);
    return {};
  }
  if (shipped(name->language)) return catalog_choice(name->language, tag);
  return {};
}

std::string_view lookup(const Environment& env, std::string_view name) {
  auto found = env.find(name);
  return found == env.end() ? std::string_view() : std::string_view(found->second);
}

std::vector<std::string_view> split_list(std::string_view list) {
  std::vector<std::string_view> entries;
  while (!list.empty()) {
    const auto colon = list.find(':');
    std::string_view entry = list.substr(0, colon);
    if (!entry.empty()) entries.push_back(entry);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return entries;
}

}  // namespace

UiLanguage resolve_ui_language(const Environment& env, std::span<const std::string> catalogs) {
  std::string_view locale = "C";
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = lookup(env, variable); !value.empty()) {
      locale = value;
      break;
    }
  }
  // gettext skips LANGUAGE under C (C.UTF-8 is not C here: glibc honours LANGUAGE there).
  if (!is_c_locale(locale)) {
    for (std::string_view entry : split_list(lookup(env, "LANGUAGE"))) {
      Choice choice = choose(entry, catalogs);
      if (choice.kind == Choice::Kind::Nothing) continue;
      return {choice.catalog, choice.tag, choice.gettext_name};
    }
  }
  Choice choice = choose(locale, catalogs);
  switch (choice.kind) {
    case Choice::Kind::Catalog:
      return {choice.catalog, choice.tag, choice.gettext_name};
    case Choice::Kind::English:
      // gettext, reading the same locale, finds no catalog of ours either.
      return {"", choice.tag, std::nullopt};
    case Choice::Kind::Nothing:
      break;
  }
  return {"", "en", std::nullopt};
}

}  // namespace hoonk
