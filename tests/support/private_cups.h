#pragma once
// A print service of a test's own: cupsd with its own configuration, spool,
// socket and queues, each queue writing what it prints into a file. Started
// by the test and ended with it.

#include <cups/cups.h>
#include <sys/types.h>

#include <optional>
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
    // The job options the queue's filter got with the last job ("a=b c=d").
    std::string options(const std::string& queue) const { return root_.file("out/" + queue + ".options"); }
    std::string log() const;
    // What arrived at the queue, once it is all there (the service writes it
    // as the job runs), or "" when nothing came.
    std::string arrived(const std::string& queue) const;
    // The state of a job once it has stopped changing, or nullopt when it
    // never did.
    static std::optional<ipp_jstate_t> final_state(const std::string& queue, int job);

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
