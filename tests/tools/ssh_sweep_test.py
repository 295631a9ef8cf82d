"""vemtor_06-sweep --hosts: the jobs go over ssh to this machine, to an sshd of the system's
packages started for the test on a free loopback port with a key made for the test."""

import csv
import getpass
import os
import socket
import subprocess
import time
import unittest

from tool_support import EXAMPLES, SWEEP, Scratch, assert_same_results, job_alone, run_tool

SSHD = "/usr/sbin/sshd"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SshSweep(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        d = self.scratch.path
        for name in ("host_key", "client_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(d / name)],
                           check=True)
        (d / "authorized_keys").write_text((d / "client_key.pub").read_text())
        os.makedirs("/run/sshd", exist_ok=True)  # privilege separation directory
        self.port = free_port()
        (d / "sshd_config").write_text(
            f"ListenAddress 127.0.0.1\nPort {self.port}\nHostKey {d / 'host_key'}\n"
            f"AuthorizedKeysFile {d / 'authorized_keys'}\nPasswordAuthentication no\n"
            "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
            "PermitRootLogin prohibit-password\n"
            f"PidFile {d / 'sshd.pid'}\nSubsystem sftp internal-sftp\n")
        with open(d / "sshd.log", "w") as log:
            self.sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", str(d / "sshd_config")],
                                         stderr=log)
        self.ssh = (f"ssh -p {self.port} -i {d / 'client_key'} -o BatchMode=yes "
                    "-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR")
        deadline = time.time() + 30
        while time.time() < deadline:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    break
            time.sleep(0.1)

    def tearDown(self):
        self.sshd.terminate()  # the sshd this test started, by its pid
        self.sshd.wait(timeout=30)
        self.scratch.close()

    def test_jobs_run_over_ssh_and_their_results_come_back(self):
        d = self.scratch.path
        user = getpass.getuser()
        probe = subprocess.run(self.ssh.split() + [f"{user}@127.0.0.1", "true"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(probe.returncode, 0, probe.stderr + (d / "sshd.log").read_text())
        hosts = d / "hosts"
        hosts.write_text(f"2/{self.ssh} {user}@127.0.0.1\n")
        table = d / "table.csv"
        table.write_text("P12,relt\n0.5,1e-6\n0.6,1e-6\n0.7,1e-7\nabc,1e-6\n")
        out = d / "sweep"
        r = run_tool(SWEEP, EXAMPLES / "entrained", table, out, "--hosts", hosts, "--hours", "72",
                     timeout=600)
        self.assertEqual(r.returncode, 1, r.stderr)  # the row with "abc"
        with open(out / "summary.csv", newline="") as f:
            summary = list(csv.DictReader(f))
        self.assertEqual([s["outcome"] for s in summary], ["ok", "ok", "ok", "error"])
        self.assertIn("the parameter vector has 11 entries", summary[3]["return_msg"])
        joblog = (out / "joblog").read_text().splitlines()[1:]
        self.assertEqual(len(joblog), 4)
        self.assertTrue(all("127.0.0.1" in line.split("\t")[1] for line in joblog), joblog)
        # The first row's job run alone gives the bytes that came back.
        assert_same_results(self, out / "runs/000001/job", job_alone(d / "alone", "72", "0.5"))


if __name__ == "__main__":
    unittest.main()
