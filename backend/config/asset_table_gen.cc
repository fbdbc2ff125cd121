// Build tool: compresses every file of the page's build folder with Brotli into a C++ source holding the asset
// table, sorted by key so the table can be searched.
//   asset_table_gen <build folder> <output .cc>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return {};
  out.resize(size);
  return out;
}

std::string c_string_literal(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <build folder> <output .cc>\n", argv[0]);
    return 2;
  }
  fs::path root = argv[1];
  std::error_code ec;
  if (!fs::is_regular_file(root / "index.html", ec)) {
    std::fprintf(stderr, "asset_table_gen: %s has no index.html: build the page first\n", root.c_str());
    return 1;
  }
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back("/" + fs::relative(entry.path(), root).generic_string(), entry.path());
  }
  std::sort(files.begin(), files.end());

  std::ostringstream out;
  out << "// Generated from the page's build folder. Do not edit.\n#include \"config/assets.h\"\n\n"
      << "namespace hoonk {\nnamespace {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string data = read_file(files[i].second);
    std::string packed = compress(data);
    if (packed.empty() && !data.empty()) {
      std::fprintf(stderr, "asset_table_gen: cannot compress %s\n", files[i].first.c_str());
      return 1;
    }
    out << "// " << files[i].first << ": " << data.size() << " bytes, stored " << packed.size() << "\n";
    out << "alignas(16) const std::uint8_t kAsset" << i << "[] = {";
    for (std::size_t j = 0; j < packed.size(); ++j) {
      if (j % 24 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<unsigned char>(packed[j])) << ',';
    }
    out << "};\n";
  }
  out << "const AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    out << "    {" << c_string_literal(files[i].first) << ", kAsset" << i << "},\n";
  out << "};\n}  // namespace\n\nconst AssetTable& built_in_assets() {\n"
      << "  static const AssetTable table{kEntries};\n  return table;\n}\n\n}  // namespace hoonk\n";

  std::string text = out.str();
  fs::path output = argv[2];
  // Rewrite only on change, so a page build that changed nothing recompiles nothing.
  if (fs::exists(output, ec) && read_file(output) == text) return 0;
  std::ofstream(output, std::ios::binary) << text;
  return 0;
}
