// The adapter records of real interfaces: veth pairs in a private network and mount namespace
// made by the test (skipped when the machine does not permit it), checked against `ip -j addr`
// and deciphered by Python.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/app/net/device_fingerprint.h"
#include "tests/client/app/net/loginserver_tool.h"

namespace ts = testing_support;
using namespace login_test;

extern char** environ;

namespace {

// Runs a program (no shell) with stdout into a file (or /dev/null); its exit status.
int Run(std::vector<std::string> args, const std::string& outFile = "/dev/null") {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Probe {
    std::string records;       // hex of CollectAdapterRecords with a big destination
    int needed = 0;            // its answer with a null destination
    std::string firstOnly;     // hex with a 16-byte destination
    int firstOnlyAnswer = 0;
    std::string mac;           // PickMacAddress
    std::string ipJson;        // ip -j addr
    int noGatewayNeeded = 0;   // after the default routes are gone
};

// In a child: new namespaces, two veth pairs with addresses and default gateways.
// Exit 0 with the results in files of the folder, 77 when namespaces are not permitted.
int ChildProbe(const std::string& dir) {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return 77;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) return 77;
    const std::vector<std::vector<std::string>> setup = {
        {"ip", "link", "add", "v0", "type", "veth", "peer", "name", "p0"},
        {"ip", "link", "add", "v1", "type", "veth", "peer", "name", "p1"},
        {"ip", "link", "set", "v0", "up"}, {"ip", "link", "set", "p0", "up"},
        {"ip", "link", "set", "v1", "up"}, {"ip", "link", "set", "p1", "up"},
        {"ip", "addr", "add", "10.71.0.2/24", "dev", "v0"},
        {"ip", "addr", "add", "10.72.0.2/24", "dev", "v1"},
        {"ip", "route", "add", "default", "via", "10.71.0.1", "dev", "v0"},
        {"ip", "route", "add", "default", "via", "10.72.0.1", "dev", "v1", "metric", "10"},
    };
    for (const auto& cmd : setup)
        if (Run(cmd) != 0) return 77;
    // Links come up asynchronously.
    ts::WaitUntil([] {
        for (const char* i : {"v0", "v1", "p0", "p1"})
            if (ts::ReadFile(std::string("/sys/class/net/") + i + "/operstate") != "up\n") return false;
        return true;
    });
    Run({"ip", "-j", "addr"}, dir + "/ip.json");
    std::ostringstream out;
    int needed = CollectAdapterRecords(nullptr, 0);
    std::vector<uint8_t> all(size_t(needed > 0 ? needed : 0) + 32, 0);
    int wrote = CollectAdapterRecords(all.data(), all.size());
    uint8_t first[16];
    int firstAnswer = CollectAdapterRecords(first, sizeof first);
    std::string mac;
    PickMacAddress(mac);
    Run({"ip", "route", "del", "default", "via", "10.71.0.1"});
    Run({"ip", "route", "del", "default", "via", "10.72.0.1"});
    int noGateway = CollectAdapterRecords(nullptr, 0);
    out << needed << " " << Hex(all.data(), size_t(wrote > 0 ? std::min<size_t>(wrote, all.size()) : 0)) << " "
        << firstAnswer << " " << Hex(first, 16) << " " << mac << " " << noGateway << "\n";
    ts::WriteFile(dir + "/probe.txt", out.str());
    return 0;
}

TEST(AdapterNamespace, VethPairsWithGateways) {
    if (getuid() != 0) GTEST_SKIP() << "network namespaces need root here";
    if (!HaveLoginServerTools() || !ts::HaveTool("ip")) GTEST_SKIP() << "python3 modules or ip missing";
    ts::TempDir dir;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(ChildProbe(dir.path()));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "private network namespace not permitted";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    Probe p;
    std::istringstream in(ts::ReadFile(dir / "probe.txt"));
    in >> p.needed >> p.records >> p.firstOnlyAnswer >> p.firstOnly >> p.mac >> p.noGatewayNeeded;
    EXPECT_EQ(p.needed, 32);
    EXPECT_EQ(p.firstOnlyAnswer, 32);
    ASSERT_EQ(p.records.size(), 64u);
    EXPECT_EQ(p.firstOnly, p.records.substr(0, 32));
    EXPECT_EQ(p.noGatewayNeeded, 16);

    // Python deciphers the records; ip names the MACs and addresses.
    std::string script =
        "import json,sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import loginserver\n"
        "recs = loginserver.decode_adapters(bytes.fromhex(sys.argv[2]))\n"
        "ip = {i['ifname']: i for i in json.load(open(sys.argv[3]))}\n"
        "want = []\n"
        "for name in ('v0', 'v1'):\n"
        "    a = ip[name]\n"
        "    v4 = [x['local'] for x in a['addr_info'] if x['family'] == 'inet'][0]\n"
        "    want.append({'mac': a['address'].replace(':', ''), 'ipv4': v4, 'rest_zero': True})\n"
        "print('same' if recs == want else 'got %s want %s' % (recs, want))\n"
        "print(min(w['mac'] for w in want))\n";
    std::string out;
    ASSERT_EQ(ts::RunTool({"python3", "-c", script, ts::SourceDir() + "/tools/loginserver", p.records, dir / "ip.json"}, &out), 0);
    std::istringstream lines(out);
    std::string same, smallest;
    std::getline(lines, same);
    std::getline(lines, smallest);
    EXPECT_EQ(same, "same");
    EXPECT_EQ(p.mac, smallest);
}

}  // namespace
