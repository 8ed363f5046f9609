#pragma once
// A print service of a test's own: cupsd with its own configuration, spool,
// socket and queues, each queue writing what it prints into a file. Started
// by the test and ended with it.

#include <sys/types.h>

#include <string>
#include <vector>

#include "test_files.h"

struct Queue {
    std::string name;
    std::string description;
    bool is_default = false;
    bool stopped = false;
    bool accepting = true;
    std::string format = "application/pdf";  // what it prints
};

// Run as root, the service runs as nobody (65534).
class PrivateCups {
public:
    explicit PrivateCups(const std::vector<Queue>& queues);
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    std::string socket() const { return root_.file("sock"); }
    // Where the queue's printouts arrive.
    std::string output(const std::string& queue) const { return root_.file("out/" + queue + ".pdf"); }
    std::string log() const;

    // Points this process's libcups at this service, and HOME at an empty
    // directory (unless the test has a HOME of its own), so that no client
    // settings of the machine take part.
    void use(bool own_home = true) const;

private:
    void start();
    bool accepts_connections() const;

    TempDir root_;
    pid_t pid_ = 0;
};

bool have_cupsd();
