/*
 * Checks the printer back ends without a real printer: a file that jobs are appended to, and the
 * system printer, which here finds no device and depends on a default queue. Small shell scripts
 * stand in for lpstat and lp, and leave what they were given in the test's own directory, where it
 * is compared byte for byte.
 */
#include "term/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/files.h"

namespace term {
namespace {

class PrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = getenv("TAVEMAIL_TEST_TMP");
        std::string root = base && *base ? base : "/tmp";
        std::filesystem::create_directories(root);
        std::string templ = root + "/printer-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The unnamed stream is closed at the end of its statement, so the script is complete on disk
    // before it is made executable and run.
    std::string script(const std::string& name, const std::string& body) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string read(const std::string& name) {
        return testing_support::read_file(dir + "/" + name);
    }
    std::string dir;
};

TEST_F(PrinterTest, StatusRegisterToPcStatus) {
    struct Case {
        int reg;
        int pc;
    };
    // In each of these pairs bits 6 and 3 are inverted and the others kept: 0xD8 ^ 0x48 = 0x90.
    const Case cases[] = {
        {0xD8, 0x90},  // not busy, no ack, selected, no error: ready
        {0x58, 0x10},  // busy
        {0xF8, 0xB0},  // out of paper
        {0xD0, 0x98},  // error line active
        {0xC8, 0x80},  // not selected (off line)
    };
    for (const Case& c : cases) EXPECT_EQ(pc_status_from_register(c.reg), c.pc) << c.reg;
}

TEST_F(PrinterTest, FilePrinterAppends) {
    {
        FilePrinter p(dir + "/out.prn");
        EXPECT_TRUE(p.ready());
        p.write("line 1\r\n");
        p.end_job();
    }
    FilePrinter again(dir + "/out.prn");
    again.write(std::string("\x0C", 1));
    // The second printer is still open and has had no end_job, so write itself must have brought
    // the byte to the file.
    EXPECT_EQ(read("out.prn"), "line 1\r\n\x0C");
    EXPECT_THROW(FilePrinter(dir + "/missing/dir/x"), PrinterError);
}

TEST_F(PrinterTest, DefaultQueueGetsTheJobThroughLp) {
    SystemPrinterOptions o;
    o.device = dir + "/no-lp0";
    o.lpstat = script("lpstat", "echo 'system default destination: office'");
    // The script overwrites its job file on each run, so finding both writes there shows that they
    // reached lp as one job.
    o.lp = script("lp", "echo \"$@\" > '" + dir + "/args'; cat > '" + dir + "/job'");
    EXPECT_EQ(default_print_queue(o.lpstat), "office");
    auto printer = open_system_printer(o);
    EXPECT_TRUE(printer->ready());
    printer->write("Hello; rm -rf / $(x)\r\n");
    printer->write("\x0C");
    printer->end_job();
    // The text travels on lp's standard input, not on a command line, so the shell characters in
    // it arrive unchanged. It is read right after end_job, which must therefore wait for lp to
    // finish.
    EXPECT_EQ(read("job"), "Hello; rm -rf / $(x)\r\n\x0C");
    EXPECT_EQ(read("args"), "-s -d office\n");
}

TEST_F(PrinterTest, NoPortAndNoQueueIsNeverReady) {
    SystemPrinterOptions o;
    o.device = dir + "/no-lp0";
    o.lpstat = script("lpstat", "echo 'no system default destination'");
    EXPECT_EQ(default_print_queue(o.lpstat), "");
    auto printer = open_system_printer(o);
    EXPECT_FALSE(printer->ready());
    EXPECT_THROW(printer->write("x"), PrinterError);
    // An lpstat that cannot be run counts like one that names no queue: the printer still opens,
    // but is not ready.
    o.lpstat = dir + "/not-installed";
    EXPECT_FALSE(open_system_printer(o)->ready());
}

}  // namespace
}  // namespace term
