/*
 * Runs a host program on the far side of a pseudo-terminal, so that a case can exchange bytes with
 * it as over a serial line. The constructor starts the program, read() and write() use the master
 * side, and wait() collects its exit code; a program not waited for is killed by the destructor.
 */
#include "tests/unit/harness/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace test {

PtyPeer::PtyPeer(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    const std::string slave_name = ptsname(master_);
    const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode stops the terminal from echoing or translating line ends, which would corrupt
    // binary data. It is set before the fork, so it holds from the program's first byte.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    pid_ = fork();
    if (pid_ == 0) {
        setsid();
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp() fails; wait() then returns 127, or 126 if the folder could not
        // be entered.
        _exit(127);
    }
    // With only the child's side left open, the master sees a hang-up once the program has gone.
    close(slave);
}

PtyPeer::~PtyPeer() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
}

void PtyPeer::write(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (written <= 0) return;
        done += written;
    }
}

std::vector<uint8_t> PtyPeer::read(int timeout_ms) {
    pollfd ready{master_, POLLIN, 0};
    // Empty stands for a timeout, an error or a hang-up with nothing left to read.
    if (poll(&ready, 1, timeout_ms) <= 0 || !(ready.revents & POLLIN)) return {};
    std::vector<uint8_t> bytes(65536);
    const ssize_t got = ::read(master_, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? got : 0);
    return bytes;
}

int PtyPeer::wait() {
    int status = 0;
    // Clearing `pid_` keeps the destructor from killing a process id that has been reaped and may
    // belong to another process.
    waitpid(std::exchange(pid_, -1), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test
