// Pagelark as a Debian program: the manual pages name the options --help
// prints and render without warnings; `cmake --install` puts the program,
// the virtual printer, their compressed pages, the users' README, the
// copyright and an example profile where a Debian program has them; the
// package holds them, depends only on the packages of the libraries the
// program links, recommends what the virtual printer needs, its program
// runs, and lintian finds no error in it.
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

// "--name" or "--name ARG" at the start of lines indented by `indent`,
// with its short form before it ("-h, --help").
std::set<std::string> Options(const std::vector<std::string> &lines, const std::string &indent) {
  std::set<std::string> options;
  std::regex option("^" + indent + "((-[a-zA-Z], )?--[a-z][a-z-]*( [A-Z]+)?)(\\s|$)");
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
  EXPECT_THAT(helpOptions, testing::IsSupersetOf({"-h, --help", "-V, --version"}));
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

TEST(ManualPage, BothPagesRenderWithoutWarningsAndAreIndexed) {
  const struct {
    std::string page;
    const char *whatis;  // what whatis and apropos read from the NAME line
  } pages[] = {
      {MANUAL_PAGE, "pagelark - download fonts and PostScript files to a PostScript printer"},
      {PAGELARK_SOURCE_DIR "/doc/pagelark-virtual-printer.1",
       "pagelark-virtual-printer - Ghostscript acting as a PostScript printer, for trying "
       "Pagelark"},
  };
  for (const auto &p : pages) {
    const struct {
      const char *name;
      std::string command;  // prints nothing when all is well
    } checks[] = {
        {"man", "MANWIDTH=80 man --warnings -l " + p.page + " 2>&1 >/dev/null"},
        {"groff, every warning", "groff -ww -z -t -man " + p.page + " 2>&1"},
    };
    for (const auto &c : checks) {
      RUNRESULT run = RunCommand(c.command);
      EXPECT_EQ(run.status, 0) << c.name << " " << p.page;
      EXPECT_EQ(run.output, "") << c.name << " " << p.page;
    }
    EXPECT_EQ(RunCommand("lexgrog " + p.page).output,
              p.page + ": \"" + std::string(p.whatis) + "\"\n");
  }
}

// The options the virtual printer's --help names are those of its page.
TEST(ManualPage, ThePrintersPageNamesTheOptionsItsHelpPrints) {
  RUNRESULT help = RunCommand(PAGELARK_SOURCE_DIR "/tools/virtual-printer/virtual-printer --help");
  ASSERT_EQ(help.status, 0);
  std::string page =
      RunCommand("MANWIDTH=80 man -l " PAGELARK_SOURCE_DIR "/doc/pagelark-virtual-printer.1")
          .output;
  std::set<std::string> inHelp, inPage;
  std::regex option("(^|\\s)(--[a-z][a-z-]*)");
  for (const std::string &line : Section(help.output, "options:"))
    for (auto it = std::sregex_iterator(line.begin(), line.end(), option);
         it != std::sregex_iterator(); ++it)
      inHelp.insert((*it)[2]);
  for (const std::string &line : Section(page, "OPTIONS"))
    for (auto it = std::sregex_iterator(line.begin(), line.end(), option);
         it != std::sregex_iterator(); ++it)
      inPage.insert((*it)[2]);
  EXPECT_THAT(inHelp, testing::Contains("--pty"));
  EXPECT_EQ(inPage, inHelp);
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
  for (const char *page : {"pagelark.1", "pagelark-virtual-printer.1"}) {
    EXPECT_EQ(RunCommand("gzip -dc " + prefix + "/share/man/man1/" + page + ".gz").output,
              pagelark::test::ReadFile(PAGELARK_SOURCE_DIR "/doc/" + std::string(page)))
        << page;
  }
  const std::string doc = prefix + "/share/doc/pagelark";
  EXPECT_EQ(pagelark::test::ReadFile(doc + "/copyright"),
            pagelark::test::ReadFile(PAGELARK_SOURCE_DIR "/doc/copyright"));
  // The users' README tells how to run and configure Pagelark, and nothing
  // of building or testing it.
  std::string readme = pagelark::test::ReadFile(doc + "/README.md");
  for (const char *part : {"# Pagelark\n", "\n## Using it\n", "\n### Keys\n",
                           "\n## Configuration\n", "[targets]", "examples/win.ini"})
    EXPECT_NE(readme.find(part), std::string::npos) << part;
  for (const char *part : {"tools/test", "Golden screens", "Benchmarks", "cpack", "ctest"})
    EXPECT_EQ(readme.find(part), std::string::npos) << part;
  // The example profile is one pagelark reads: --command gets past the
  // profile and only finds no copy running (3).
  RUNRESULT example =
      RunCommand("XDG_RUNTIME_DIR=" + dir.Path() + " " + prefix + "/bin/pagelark --profile " + doc +
                 "/examples/win.ini --command 34 2>&1");
  EXPECT_EQ(example.status, 3) << example.output;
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
  EXPECT_THAT(
      (std::set<std::string>{
          "./usr/bin/pagelark", "./usr/bin/pagelark-virtual-printer",
          "./usr/share/man/man1/pagelark.1.gz",
          "./usr/share/man/man1/pagelark-virtual-printer.1.gz",
          "./usr/share/doc/pagelark/README.md", "./usr/share/doc/pagelark/copyright",
          "./usr/share/doc/pagelark/changelog.gz", "./usr/share/doc/pagelark/examples/win.ini"}),
      IsSubsetOf(files));

  // Depends holds what pagelark itself needs; the virtual printer's needs
  // are only recommended.
  std::set<std::string> depends =
      DependsNames(RunCommand("dpkg-deb -f " + deb + " Depends").output);
  std::set<std::string> libraries = LibraryPackages(PAGELARK_PATH);
  EXPECT_THAT(libraries, testing::Not(testing::Contains("")));
  EXPECT_THAT(libraries, testing::Contains("libc6"));
  EXPECT_EQ(depends, libraries);
  // libcups is loaded when a print server is first used: the package
  // recommends it, and the program does not link it.
  EXPECT_EQ(DependsNames(RunCommand("dpkg-deb -f " + deb + " Recommends").output),
            (std::set<std::string>{"ghostscript", "python3", "libcups2"}));
  EXPECT_THAT(libraries, testing::Not(testing::Contains("libcups2")));

  // lintian's errors (E:) and warnings (W:) on the package; none of the
  // first kind.
  RUNRESULT lintian = RunCommand("lintian --tag-display-limit 0 " + deb + " 2>&1");
  for (const std::string &line : Lines(lintian.output)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;

  const std::string root = dir.Join("root");
  ASSERT_EQ(RunCommand("dpkg-deb -x " + deb + " " + root).status, 0);
  RUNRESULT version = RunCommand(root + "/usr/bin/pagelark --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "pagelark 1.0\n");
}

}  // namespace
