#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bitext::testing {
namespace {

// Adds the flag to those already set. The poll loop needs it: a blocking write to a full pipe
// could wait for a tool that is itself waiting for its output to be read.
void set_nonblocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

[[noreturn]] void child_fail(const char* what)
{
    (void)std::fprintf(stderr, "test child: %s: %s\n", what, std::strerror(errno));
    // _exit skips the exit handlers copied from the test process by fork, among them the one that
    // removes the temporary folders.
    _exit(127);
}

void redirect_to_file(const std::string& path, int target, int flags)
{
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0)
        child_fail(path.c_str());
    dup2(fd, target);
    close(fd);
}

}  // namespace

ToolRun run_tool(const std::string& path, const std::string& input, const RunOptions& options)
{
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    // A SOCK_SEQPACKET socket keeps message boundaries, so each write arrives as one read; a pipe
    // may join neighbouring pieces.
    const bool in_made =
        options.stdin_packets ? socketpair(AF_UNIX, SOCK_SEQPACKET, 0, in_pipe) == 0 : pipe(in_pipe) == 0;
    if (!in_made || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        (void)signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        // A blocked signal stays blocked across execv, just as an ignored one stays ignored, so
        // both the mask and the disposition are set here.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
        if (options.close_stdin)
            close(0);
        else if (options.stdin_path.empty())
            dup2(in_pipe[0], 0);
        else
            redirect_to_file(options.stdin_path, 0, O_RDONLY);
        if (options.close_stdout)
            close(1);
        else if (options.stdout_path.empty())
            dup2(out_pipe[1], 1);
        else
            redirect_to_file(options.stdout_path, 1, O_WRONLY | O_CREAT | O_TRUNC);
        dup2(err_pipe[1], 2);
        // The child must not keep the write end of its own stdin, or it would never see the end of
        // its input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& argument : options.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        child_fail(path.c_str());
    }
    // With the parent's copies of the write ends closed, a read returns 0 once the tool's side has
    // closed them too.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // The test process must survive a tool that stops reading early.
    struct sigaction ignore { };
    // Set after the fork, so the child's own choice is untouched. A write to a tool that has gone
    // now fails with EPIPE, which ends the feeding below.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous { };
    sigaction(SIGPIPE, &ignore, &previous);

    int in_fd = options.stdin_path.empty() && !options.close_stdin ? in_pipe[1] : -1;
    if (in_fd < 0)
        close(in_pipe[1]);
    else
        set_nonblocking(in_fd);
    ToolRun run;
    // `sent` counts bytes of the input repeated input_repeat times over.
    const std::size_t total = input.size() * options.input_repeat;
    std::size_t sent = 0;
    int open_outputs = 2;
    int out_fd = out_pipe[0];
    int err_fd = err_pipe[0];
    // Closing at once gives the tool an immediate end of input, and keeps an empty input away from
    // the remainder by input.size() in the loop.
    if (in_fd >= 0 && total == 0) {
        close(in_fd);
        in_fd = -1;
    }
    while (in_fd >= 0 || open_outputs > 0) {
        pollfd fds[3];
        int count = 0;
        if (in_fd >= 0)
            fds[count++] = {in_fd, POLLOUT, 0};
        if (out_fd >= 0)
            fds[count++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0)
            fds[count++] = {err_fd, POLLIN, 0};
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in_fd) {
                // A piece never runs past the end of one copy of the input. With 5 bytes repeated
                // 3 times and 7 sent, offset is 2 and rest is 3, so a chunk of 2 sends 2 bytes and
                // a chunk of 0 sends 3.
                const std::size_t offset = sent % input.size();
                const std::size_t rest = input.size() - offset;
                const std::size_t piece = options.chunk == 0 ? rest : std::min(options.chunk, rest);
                const ssize_t wrote = write(in_fd, input.data() + offset, piece);
                if (wrote > 0)
                    sent += static_cast<std::size_t>(wrote);
                // EAGAIN only means the pipe is full, so the same bytes are offered again on a
                // later round.
                if ((wrote < 0 && errno != EAGAIN) || sent == total) {
                    close(in_fd);
                    in_fd = -1;
                } else if (options.chunk != 0 && !options.stdin_packets) {
                    // The pause gives the tool time to read this piece before the next one joins
                    // it in the pipe.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            } else {
                char buffer[65536];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0 && fds[i].fd == out_fd) {
                    run.output_size += static_cast<std::size_t>(got);
                    if (!options.count_output_only)
                        run.output.append(buffer, static_cast<std::size_t>(got));
                } else if (got > 0) {
                    run.error.append(buffer, static_cast<std::size_t>(got));
                }
                // The limit is checked after a whole read, so output_size can exceed it by up to
                // almost one buffer. Closing the read end then makes the tool's later writes fail.
                const bool enough = fds[i].fd == out_fd && options.output_limit != 0 &&
                    run.output_size >= options.output_limit;
                if (enough || got == 0 || (got < 0 && errno != EINTR)) {
                    close(fds[i].fd);
                    (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
                    --open_outputs;
                }
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGPIPE, &previous, nullptr);
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

PeakMemoryRun run_tool_measuring_memory(const std::string& path, const std::string& input, RunOptions options)
{
    const std::string report = temporary_folder() + "/peak";
    // The helper takes the report path first, then the tool and the tool's own arguments.
    std::vector<std::string> arguments{report, path};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    options.arguments = arguments;
    PeakMemoryRun result;
    result.run = run_tool(BITEXT_PEAK_MEMORY, input, options);
    std::ifstream peak(report);
    // A failed parse stores 0 in the number, so -1 is put back to mark a missing peak.
    if (!(peak >> result.peak_kib))
        result.peak_kib = -1;
    return result;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values)
        result.push_back(static_cast<char>(value));
    return result;
}

std::string hex_dump(const std::string& data)
{
    std::ostringstream out;
    // Room for the longest offset: 16 hex digits, the colon and the NUL make 18.
    char piece[24];
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0) {
            (void)std::snprintf(piece, sizeof piece, "%04zx:", i);
            out << piece;
        }
        (void)std::snprintf(piece, sizeof piece, " %02x", static_cast<unsigned char>(data[i]));
        out << piece;
        if (i % 16 == 15 || i + 1 == data.size())
            out << '\n';
    }
    if (data.empty())
        out << "(empty)\n";
    return out.str();
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream contents;
    // An empty file sets the fail bit of contents here, but str() still returns an empty string.
    contents << file.rdbuf();
    return contents.str();
}

std::string sample_path(const RecordLayout& layout, const std::string& extension)
{
    return BITEXT_EXAMPLES_DIR "/sample" + std::to_string(layout.record_size) + extension;
}

std::string empty_record(const RecordLayout& layout, unsigned char flag)
{
    std::string record(layout.record_size, '\0');
    record[0] = static_cast<char>(flag);
    return record;
}

void set_field(std::string& record, const RecordLayout& layout, FieldName name, const std::string& value)
{
    // As many bytes are replaced as are put in, so the record keeps its size. A value shorter than
    // the field leaves the field's remaining bytes as they were, and one that fills it leaves no
    // NUL.
    const FieldSpec& field = field_named(layout, name);
    record.replace(
        field.offset, std::min(value.size(), field.width), value, 0, std::min(value.size(), field.width));
}

std::string worked_example_record(const RecordLayout& layout)
{
    const bool wide = layout.record_size == 170;
    std::string record(wide ? 170 : 110, '\0');
    record[0] = 1;
    // The two language fields trade places between the layouts: this one starts at 52 in the
    // 170-byte record, where the other starts at 1.
    record.replace(wide ? 52 : 1, 4, bytes({0x8C, 0xA9, 0x96, 0x7B}));
    record.replace(wide ? 1 : 32, 4, bytes({0xB0, 0xDF, 0xBA, 0xBB}));
    record.replace(wide ? 103 : 63, 3, "A01");
    record.replace(wide ? 108 : 68, 7, "Z99-abc");
    return record;
}

std::string temporary_folder()
{
    static std::vector<std::filesystem::path> made;
    std::string pattern = (std::filesystem::temp_directory_path() / "bitext-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // The handler is registered once, on the first call. As the list was constructed before that,
    // it is destroyed only after the handler has run.
    if (made.empty()) {
        const int registered = std::atexit([] {
            for (const auto& folder : made) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
        if (registered != 0)
            throw std::runtime_error("atexit failed");
    }
    made.emplace_back(pattern);
    return pattern;
}

std::string output_of_clean_run(const Tool& tool, const std::string& input, const RunOptions& options)
{
    const ToolRun run = run_tool(tool.path(), input, options);
    EXPECT_EQ(run.status, 0) << tool.path();
    EXPECT_EQ(run.error.find("error:"), std::string::npos) << tool.path() << ": " << run.error;
    return run.output;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        // Without a final LF, end is npos and substr stops at the end of the text: "a\nb" gives
        // "a" and "b" plus a test failure, while "a\n" gives just "a".
        lines.push_back(text.substr(from, end - from));
        if (end == std::string::npos) {
            ADD_FAILURE() << "the report does not end with a line end";
            break;
        }
        from = end + 1;
    }
    return lines;
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string whole;
    whole.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k)
        whole += piece;
    return whole;
}

std::string Tool::path() const
{
    return std::string(BITEXT_TOOL_FOLDER) + "/" + tool_name(*this);
}

std::string tool_name(const Tool& tool)
{
    return bitext::tool_name(tool.role, tool.layout->record_size).text;
}

std::string utf8_of(char32_t code_point)
{
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

}  // namespace bitext::testing
