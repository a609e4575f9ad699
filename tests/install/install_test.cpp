// Pagelark as a Debian program: the manual page names the options --help
// prints and renders without warnings; `cmake --install` puts the program,
// the virtual printer, the page and the README where a Debian program has
// them; the package holds them, depends on the packages of the libraries
// the program links and on Ghostscript, and its program runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/printer/virtual_printer.h"
#include "support/temp_dir.h"

namespace {

using pagelark::test::TempDir;
using pagelark::test::VirtualPrinter;
using ::testing::IsSubsetOf;

struct RUNRESULT {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string output;
};

// Runs a shell command line, bounded to two minutes, and returns its exit
// status and standard output.
RUNRESULT RunCommand(const std::string &command) {
  RUNRESULT result;
  FILE *pipe = popen(("timeout 120 sh -c '" + command + "'").c_str(), "r");
  if (!pipe) return result;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) result.output.append(buf, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The section of a rendered manual page: the lines below its heading, up
// to the next heading.
std::vector<std::string> Section(const std::string &page, const std::string &heading) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string &line : Lines(page)) {
    bool isHeading = !line.empty() && line[0] != ' ';
    if (isHeading)
      in = line == heading;
    else if (in)
      lines.push_back(line);
  }
  return lines;
}

// "--name" or "--name ARG" at the start of lines indented by `indent`.
std::set<std::string> Options(const std::vector<std::string> &lines, const std::string &indent) {
  std::set<std::string> options;
  std::regex option("^" + indent + "(--[a-z][a-z-]*( [A-Z]+)?)(\\s|$)");
  for (const std::string &line : lines) {
    std::smatch m;
    if (std::regex_search(line, m, option)) options.insert(m[1]);
  }
  return options;
}

// The bracketed items of a synopsis, "[--profile FILE]" and the like.
std::set<std::string> SynopsisItems(const std::string &text) {
  std::set<std::string> items;
  std::regex item("\\[--[^\\]]*\\]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator();
       ++it)
    items.insert(it->str());
  return items;
}

std::string RenderedPage() {
  return RunCommand("MANWIDTH=80 man -l " MANUAL_PAGE).output;
}

TEST(ManualPage, NamesTheOptionsThatHelpPrints) {
  RUNRESULT help = RunCommand(PAGELARK_PATH " --help");
  ASSERT_EQ(help.status, 0);
  std::string page = RenderedPage();
  ASSERT_FALSE(page.empty());

  std::set<std::string> helpOptions = Options(Lines(help.output), " +");
  EXPECT_THAT(helpOptions, testing::Contains("--help"));
  EXPECT_EQ(Options(Section(page, "OPTIONS"), " {7}"), helpOptions);

  std::string synopsis;
  for (const std::string &line : Section(page, "SYNOPSIS")) synopsis += line + " ";
  // The usage is the lines before the first blank one.
  std::string usage;
  for (const std::string &line : Lines(help.output)) {
    if (line.empty()) break;
    usage += line + " ";
  }
  EXPECT_EQ(SynopsisItems(synopsis), SynopsisItems(usage)) << usage << "\n" << synopsis;
}

TEST(ManualPage, RendersWithoutWarningsAndIsIndexed) {
  const struct {
    const char *name;
    std::string command;  // prints nothing when all is well
  } checks[] = {
      {"man", "MANWIDTH=80 man --warnings -l " MANUAL_PAGE " 2>&1 >/dev/null"},
      {"groff, every warning", "groff -ww -z -t -man " MANUAL_PAGE " 2>&1"},
  };
  for (const auto &c : checks) {
    RUNRESULT run = RunCommand(c.command);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.output, "") << c.name;
  }
  // whatis and apropos read the NAME line.
  EXPECT_EQ(RunCommand("lexgrog " MANUAL_PAGE).output, MANUAL_PAGE
            ": \"pagelark - download fonts and PostScript files to a "
            "PostScript printer\"\n");
}

bool Executable(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0111;
}

TEST(Install, PutsTheProgramThePrinterThePageAndTheReadmeInPlace) {
  TempDir dir;
  const std::string prefix = dir.Join("usr");
  RUNRESULT install =
      RunCommand("cmake --install " PAGELARK_BINARY_DIR " --prefix " + prefix + " 2>&1");
  ASSERT_EQ(install.status, 0) << install.output;

  EXPECT_TRUE(Executable(prefix + "/bin/pagelark"));
  EXPECT_TRUE(Executable(prefix + "/bin/pagelark-virtual-printer"));
  EXPECT_EQ(pagelark::test::ReadFile(prefix + "/share/man/man1/pagelark.1"),
            pagelark::test::ReadFile(MANUAL_PAGE));
  EXPECT_EQ(pagelark::test::ReadFile(prefix + "/share/doc/pagelark/README.md"),
            pagelark::test::ReadFile(PAGELARK_SOURCE_DIR "/README.md"));
  EXPECT_EQ(RunCommand(prefix + "/bin/pagelark --version").output, "pagelark 1.0\n");
  // man finds the page below the prefix.
  EXPECT_EQ(RunCommand("MANWIDTH=80 man -M " + prefix + "/share/man pagelark 2>&1").output,
            RenderedPage());

  // The installed printer, run by its own name far from the source tree,
  // starts its interpreter and names itself in its help.
  RUNRESULT help = RunCommand("cd / && " + prefix + "/bin/pagelark-virtual-printer --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("usage: pagelark-virtual-printer ", 0), 0u) << help.output;
  VirtualPrinter printer(
      {.pages = VirtualPrinter::Pages::None, .program = prefix + "/bin/pagelark-virtual-printer"});
  EXPECT_EQ(printer.Status("jobs"), 0);
}

// The package name of a file, from dpkg's database; empty when no package
// holds it.
std::string PackageOf(const std::string &path) {
  for (const std::string &candidate : {path, std::filesystem::canonical(path).string()}) {
    std::string owner = RunCommand("dpkg -S " + candidate + " 2>/dev/null").output;
    if (!owner.empty()) return owner.substr(0, owner.find_first_of(":,"));
  }
  return "";
}

// The packages of the shared libraries that the program links itself (its
// NEEDED entries, as dpkg-shlibdeps reads them); their own packages depend on
// the libraries those load in turn.
std::set<std::string> LibraryPackages(const std::string &binary) {
  std::set<std::string> needed;
  std::regex entry("\\(NEEDED\\)\\s+Shared library: \\[(\\S+)\\]");
  for (const std::string &line : Lines(RunCommand("readelf -d " + binary).output)) {
    std::smatch m;
    if (std::regex_search(line, m, entry)) needed.insert(m[1]);
  }
  std::set<std::string> packages;
  std::regex lib("^\\s*(\\S+) => (/\\S+) \\(");
  for (const std::string &line : Lines(RunCommand("ldd " + binary).output)) {
    std::smatch m;
    if (std::regex_search(line, m, lib) && needed.count(m[1])) packages.insert(PackageOf(m[2]));
  }
  return packages;
}

// The package names of a Depends field, versions left out.
std::set<std::string> DependsNames(const std::string &field) {
  std::set<std::string> names;
  std::regex name("([a-z0-9][a-z0-9+.-]+)( \\([^)]*\\))?(,|\\s*$)");
  for (auto it = std::sregex_iterator(field.begin(), field.end(), name);
       it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

TEST(Package, HoldsTheFilesDependsOnTheirPackagesAndItsProgramRuns) {
  TempDir dir;
  // gzip: xz would take most of the run for the same content.
  RUNRESULT cpack =
      RunCommand("cpack --config " PAGELARK_BINARY_DIR "/CPackConfig.cmake -G DEB -B " +
                 dir.Path() + " -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip 2>&1");
  ASSERT_EQ(cpack.status, 0) << cpack.output;
  std::string arch = RunCommand("dpkg --print-architecture").output;
  arch.pop_back();
  const std::string deb = dir.Join("pagelark_1.0_" + arch + ".deb");
  ASSERT_TRUE(std::filesystem::exists(deb)) << cpack.output;

  EXPECT_EQ(RunCommand("dpkg-deb -f " + deb + " Package Version Architecture").output,
            "Package: pagelark\nVersion: 1.0\nArchitecture: " + arch + "\n");

  std::set<std::string> files;
  for (const std::string &line : Lines(RunCommand("dpkg-deb -c " + deb).output)) {
    files.insert(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_THAT((std::set<std::string>{"./usr/bin/pagelark", "./usr/bin/pagelark-virtual-printer",
                                     "./usr/share/man/man1/pagelark.1",
                                     "./usr/share/doc/pagelark/README.md"}),
              IsSubsetOf(files));

  std::set<std::string> depends =
      DependsNames(RunCommand("dpkg-deb -f " + deb + " Depends").output);
  std::set<std::string> libraries = LibraryPackages(PAGELARK_PATH);
  EXPECT_THAT(libraries, testing::Not(testing::Contains("")));
  EXPECT_THAT(libraries, testing::Contains("libc6"));
  EXPECT_THAT(libraries, IsSubsetOf(depends));
  EXPECT_THAT((std::set<std::string>{"ghostscript", "python3"}), IsSubsetOf(depends));
  // libcups is loaded when a print server is first used: the package
  // recommends it, and the program does not link it.
  EXPECT_THAT(DependsNames(RunCommand("dpkg-deb -f " + deb + " Recommends").output),
              testing::Contains("libcups2"));
  EXPECT_THAT(libraries, testing::Not(testing::Contains("libcups2")));

  const std::string root = dir.Join("root");
  ASSERT_EQ(RunCommand("dpkg-deb -x " + deb + " " + root).status, 0);
  RUNRESULT version = RunCommand(root + "/usr/bin/pagelark --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "pagelark 1.0\n");
}

}  // namespace
