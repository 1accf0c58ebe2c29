"""The crash reporter in programs that carry it, under wine64: every way of failing reaches the
handling thread with the right class, message, source, thread and canContinue, each exception
is handled once and one at a time, and the program goes on, restarts (exit code 2) or closes
(exit code 1) as the handling decides. The hosts' registered handlers tell what they saw."""

import re
import unittest

from crash_host_runs import CrashHosts, parse_log
from wine_prefix import WinePrefix, windows_path

EXCEPT_PROC, THREAD_FRAME, RUNTIME_ERROR, ABNORMAL_TERMINATION, HIDDEN, ANTI_FREEZE = 13, 16, 11, 2, 15, 1
HELP, CONTINUE, RESTART, CLOSE = 10, 11, 12, 13
# The automatic save, after the decision: its action and its "done" action.
SAVED = [1, 7]
POST_PROCESSING, COMPLETE_REPORT = 3, 4
# Post-processing once, then the complete-report phase when the report completes meanwhile; or
# post-processing as the complete-report phase when the report was complete by then.
AFTER_MAIN_PHASE = ([2, POST_PROCESSING], [2, POST_PROCESSING, COMPLETE_REPORT], [2, COMPLETE_REPORT])
ACCESS_VIOLATION = r"Access violation at address \$[0-9a-f]+ in module 'crash_host\.exe'\. Write of address \$0\."

# Scenario, class, message (a pattern), source.
FATAL_SCENARIOS = [
    ("main-throw", "runtime_error", re.escape("main failed."), EXCEPT_PROC),
    ("main-keys", "runtime_error", re.escape("failed while keys arrive."), EXCEPT_PROC),
    ("main-av", "EAccessViolation", ACCESS_VIOLATION, EXCEPT_PROC),
    # A fault in the C runtime's code, with its heap sound, is reported as any other.
    ("runtime-library-fault", "EAccessViolation",
     r"Access violation at address \$[0-9a-f]+ in module 'msvcrt\.dll'\. Read of address \$0\.", EXCEPT_PROC),
    ("divide-by-zero", "EDivByZero", re.escape("Division by zero."), EXCEPT_PROC),
    ("illegal-instruction", "EExternalException", re.escape("External exception C000001D."), EXCEPT_PROC),
    ("breakpoint", "EExternalException", re.escape("External exception 80000003."), EXCEPT_PROC),
    ("stack-overflow", "EStackOverflow", re.escape("Stack overflow."), EXCEPT_PROC),
    ("small-frames-overflow", "EStackOverflow", re.escape("Stack overflow."), EXCEPT_PROC),
    ("runtime-calls-overflow", "EStackOverflow", re.escape("Stack overflow."), EXCEPT_PROC),
    ("large-frames-overflow", "EStackOverflow", re.escape("Stack overflow."), EXCEPT_PROC),
    ("abort", "Exception", re.escape("Runtime error: abort() was called."), RUNTIME_ERROR),
    ("assert", "Exception", r"Runtime error: assertion failed: scenario\.empty\(\) && \"the scenario must be empty\", "
                            r"file .*crash_host\.cpp, line \d+\.", RUNTIME_ERROR),
    ("invalid-parameter", "Exception",
     re.escape("Runtime error: an invalid parameter was passed to a C runtime function."), RUNTIME_ERROR),
    ("pure-virtual", "Exception", re.escape("Runtime error: a pure virtual function was called."), RUNTIME_ERROR),
    ("terminate", "BcbTermination", re.escape("Abnormal program termination."), ABNORMAL_TERMINATION),
]

# Scenario, class, message pattern: each fails in a thread, and the program goes on.
WORKER_SCENARIOS = [
    ("worker-throw", "logic_error", re.escape("worker failed.")),
    ("worker-av", "EAccessViolation", ACCESS_VIOLATION),
    ("beginthreadex", "out_of_range", re.escape("beginthreadex worker failed.")),
    ("std-thread", "invalid_argument", re.escape("std::thread worker failed.")),
    ("work-item", "EAccessViolation", ACCESS_VIOLATION),
    ("worker-stack-overflow", "EStackOverflow", re.escape("Stack overflow.")),
    ("worker-small-frames-overflow", "EStackOverflow", re.escape("Stack overflow.")),
    ("worker-large-frames-overflow", "EStackOverflow", re.escape("Stack overflow.")),
    ("std-thread-overflow", "EStackOverflow", re.escape("Stack overflow.")),
    ("small-stack-overflow", "EStackOverflow", re.escape("Stack overflow.")),
    ("run-time-create-thread", "runtime_error", re.escape("run-time thread failed.")),
]


class CrashReporterTest(unittest.TestCase):
    bits = 64
    fatal_scenarios = FATAL_SCENARIOS
    worker_scenarios = WORKER_SCENARIOS
    # The continuable scenarios besides the worker table, all in one process.
    batch_scenarios = ("images", "ten-threads", "worker-eabort", "filtered", "throwing-handler", "hidden", "named-worker",
                       "sync-pumping", "sync-blocked", "calibration", "faulting-handler", "faulting-plugin",
                       "caught-on-handling-thread", "loader-lock", "pause-threads", "null-call",
                       "own-filter", "window-procedure-fault")
    # Failures in the program's exit handlers and static destructors, each in a process of its
    # own: scenario, class, message.
    exit_scenarios = (("atexit-fault", "EAccessViolation", ACCESS_VIOLATION),
                      ("destructor-fault", "EAccessViolation", ACCESS_VIOLATION),
                      ("atexit-throw", "runtime_error", re.escape("failed at exit.")))
    # Runs whose own process start is what they test; a narrower variant may leave them out.
    separate_runs = ("main-eabort", "restart", "c-hosts", "freeze", "box", "corrupted-heap")
    # Where the processor is emulated, what it raises in place of a hardware fault, by the class
    # a real processor's fault is reported as: (class, message pattern, exception code).
    raised_instead = {}

    def fault(self):
        """The class and exception code a null store is reported with here."""
        instead = self.raised_instead.get("EAccessViolation")
        return (instead[0], instead[2]) if instead else ("EAccessViolation", "c0000005")

    @classmethod
    def setUpClass(cls):
        cls.prefix = WinePrefix()
        cls.prefix.ensure_created()
        cls.prefix.keep_warm()
        cls.hosts = CrashHosts(cls.prefix, cls.bits)
        hosts = cls.hosts
        cls.saved_report().unlink(missing_ok=True)
        # The program that survives its continuable exceptions: one process for all of them.
        continuable = [scenario for scenario, _, _ in cls.worker_scenarios] + list(cls.batch_scenarios)
        jobs = {"batch": lambda: hosts.run(*continuable)}
        for scenario, _, _, _ in cls.fatal_scenarios:
            jobs[scenario] = lambda scenario=scenario: hosts.run(scenario)
        for scenario, _, _ in cls.exit_scenarios:
            jobs[scenario] = lambda scenario=scenario: hosts.run(scenario, timeout=120)
        optional = {
            "main-eabort": lambda: hosts.run("main-eabort"),
            "corrupted-heap": lambda: hosts.run("corrupted-heap", timeout=60),
            "restart": lambda: hosts.run("restart", wait_for="end of main"),
            "freeze": lambda: hosts.run("freeze", host="crash_host_freeze.exe"),
            "box": lambda: (hosts.run_answering_box("main-av", "close application"),
                            hosts.run_answering_box("worker-av", "continue application"),
                            hosts.run_answering_box(["save-button", "main-av"], "save bug report",
                                                    "type=Ann Lee\\nann@example.com", "next",
                                                    "type=Saving the order\\ntwice", "next",
                                                    "save-as=" + windows_path(cls.saved_report()),
                                                    "show bug report", "read-details", "close application"),
                            hosts.run_answering_box("long-freeze", "wait-gone", host="crash_host_freeze_box.exe"),
                            hosts.run_answering_box("main-av-once", "key=F1", "restart application",
                                                    wait_for="restarted instance runs"),
                            hosts.run_answering_box("filtered", "&OK"),
                            hosts.run_answering_box(["show-setting=2", "worker-throw"], "&Details",
                                                    "continue application"),
                            hosts.run_answering_box(["show-setting=1", "worker-av"], "continue application")),
            "c-hosts": lambda: (hosts.run_plain("crash_host_c.exe", "fault"), hosts.run_plain("crash_host_c.exe"),
                                hosts.run_plain("crash_host_c_disabled.exe", "fault")),
        }
        jobs.update({name: job for name, job in optional.items() if name in cls.separate_runs})
        cls.results = CrashHosts.run_all(jobs)
        cls.batch = cls.results["batch"]

    @classmethod
    def saved_report(cls):
        """Where the person saves the report through the box's save dialog."""
        return cls.hosts.work / "saved through the box.txt"

    def separate(self, name):
        if name not in self.separate_runs:
            self.skipTest(f"{name} runs in the 64-bit variant only")
        return self.results[name]

    @classmethod
    def tearDownClass(cls):
        cls.prefix.stop()

    def scenario_lines(self, run, scenario):
        """The lines between a scenario's start and its end."""
        if run is self.batch and scenario not in self.batch_scenarios and \
                scenario not in [row[0] for row in self.worker_scenarios]:
            self.skipTest(f"{scenario} runs in the 64-bit variant only")
        return run.lines[run.lines.index(f"scenario {scenario}"):run.lines.index(f"scenario done {scenario}")]

    def scenario_exceptions(self, run, scenario):
        """The exceptions handled between a scenario's start and its end."""
        return parse_log(self.scenario_lines(run, scenario))[0]

    def assert_handled_once(self, handled, cls, message, source, can_continue):
        self.assertEqual(handled["class"], cls)
        self.assertRegex(handled["message"], "^" + message + "$")
        self.assertEqual(int(handled["source"]), source)
        self.assertEqual(handled["canContinue"], "1" if can_continue else "0")
        self.assertIn(handled.phases, AFTER_MAIN_PHASE, "each phase once, in order")

    def test_fatal_failures_of_the_main_thread_close_with_exit_code_1(self):
        for scenario, cls, message, source in self.fatal_scenarios:
            with self.subTest(scenario=scenario):
                run = self.results[scenario]
                self.assertEqual(run.exit_code, 1)
                self.assertEqual(len(run.exceptions), 1, run.lines)
                handled = run.exceptions[0]
                self.assert_handled_once(handled, cls, message, source, can_continue=False)
                self.assertEqual(handled["mainThread"], "1")
                self.assertRegex(handled["thread"], r"^main thread \(\$[0-9a-f]+\)$")
                self.assertEqual(handled.actions, [CLOSE] + SAVED)
                self.assertFalse(run.has("end of main"), "nothing after the failure runs")
                self.assertTrue(run.has("started|activeBeforeMain=1"))

    def test_faults_while_the_program_ends_are_reported_on_the_ending_thread_and_close_it(self):
        for scenario, cls, message in self.exit_scenarios:
            with self.subTest(scenario=scenario):
                run = self.results[scenario]
                self.assertEqual(run.exit_code, 1, run.lines[-5:])
                self.assertTrue(run.has("end of main"))
                self.assertEqual(len(run.exceptions), 1, run.lines)
                handled = run.exceptions[0]
                self.assert_handled_once(handled, cls, message, EXCEPT_PROC, False)
                self.assertEqual((handled["mainThread"], handled["onCrashedThread"]), ("1", "1"))
                self.assertEqual(handled.actions, [CLOSE] + SAVED)

    def test_failures_in_threads_end_the_thread_and_the_program_goes_on(self):
        run = self.batch
        self.assertEqual(run.exit_code, 0, run.lines[-5:])
        self.assertTrue(run.has("end of main"))
        for scenario, cls, message in self.worker_scenarios:
            with self.subTest(scenario=scenario):
                exceptions = self.scenario_exceptions(run, scenario)
                self.assertEqual(len(exceptions), 1, exceptions)
                self.assert_handled_once(exceptions[0], cls, message, THREAD_FRAME, can_continue=True)
                self.assertEqual(exceptions[0]["mainThread"], "0")
                self.assertRegex(exceptions[0]["thread"], r"^thread \$[0-9a-f]+$")
                self.assertEqual(exceptions[0].actions, [CONTINUE] + SAVED)
        index = run.lines.index("scenario worker-throw")
        self.assertIn("thread ended|exitCode=ffffffff", run.lines[index:index + 10])
        index = run.lines.index("scenario std-thread")
        self.assertEqual(run.lines[index + 1], "creator known=1", "the registry knows who made the thread")

    def test_a_fault_that_keeps_the_heap_locked_ends_the_program_at_once(self):
        run = self.separate("corrupted-heap")
        self.assertTrue(run.has("scenario corrupted-heap"), run.lines)
        self.assertEqual(run.exit_code, 1, run.lines[-5:])
        self.assertEqual(run.exceptions, [], "no thread could make a report")
        self.assertFalse(run.has("end of main"))

    def test_stack_overflows_of_every_shape_show_the_recursing_function_under_its_callers(self):
        # Scenario, the recursing function, its caller; frames of 4 KB and more probe the stack first (___chkstk_ms
        # in the 64-bit build, __chkstk_ms in the 32-bit one).
        overflows = [("stack-overflow", "Recurse<4096u", "Run("),
                     ("runtime-calls-overflow", "RecurseCallingTheRunTime(int)", "Run("),
                     ("small-frames-overflow", "Recurse<16u", "Run("),
                     ("worker-stack-overflow", "Recurse<4096u", "RunThreadFrame("),
                     ("large-frames-overflow", "Recurse<65536u", "Run("),
                     ("worker-small-frames-overflow", "Recurse<16u", "RunThreadFrame("),
                     ("worker-large-frames-overflow", "Recurse<65536u", "RunThreadFrame("),
                     ("small-stack-overflow", "Recurse<16u", "RunThreadFrame(")]
        scenarios = [row[0] for row in self.fatal_scenarios + self.worker_scenarios]
        for scenario, recursing, caller in overflows:
            if scenario not in scenarios:
                continue
            with self.subTest(scenario=scenario):
                run = self.results.get(scenario)
                lines = run.lines if run else self.scenario_lines(self.batch, scenario)
                stack = [line[len("stack|"):] for line in lines if line.startswith("stack|")]
                first = 1 if stack and "__chkstk_ms" in stack[0] else 0  # ___chkstk_ms in 64-bit
                self.assertIn(recursing, stack[first] if len(stack) > first else "", stack)
                callers = [index for index, line in enumerate(stack) if caller in line]
                self.assertTrue(callers and callers[0] > first, stack)
                # Nothing but the program's own frames (no stale ones of the run time) in between.
                self.assertTrue(all("crash_host.exe" in line for line in stack[first:callers[0]]), stack)

    def test_keys_for_the_main_threads_windows_are_offered_to_them_while_it_waits(self):
        if "main-keys" not in self.results:
            self.skipTest("main-keys runs in the 64-bit variant only")
        lines = self.results["main-keys"].lines
        key_down, char = 0x100, 0x102
        self.assertIn(f"key offered|message={key_down + 0xBC00}|key={ord('K')}", lines)
        self.assertIn(f"key offered|message={char + 0xBC00}|key={ord('c')}", lines)
        self.assertNotIn(f"key delivered|message={key_down}|key={ord('K')}", lines, "a key the window took is dropped")
        self.assertIn(f"key delivered|message={char}|key={ord('c')}", lines, "a key it declined goes on as usual")

    def test_threads_made_through_an_address_taken_at_run_time_are_caught_inside_create_thread(self):
        lines = self.scenario_lines(self.batch, "run-time-create-thread")
        self.assertEqual(lines[1], "thread hook=call inside CreateThread")
        self.assertEqual(lines[2], "creator in host=1", "the creator is the program, not the system")
        self.assertIn("thread ended|exitCode=ffffffff", lines)

    def test_paused_threads_stop_at_their_message_calls_and_go_on_afterwards(self):
        lines = self.scenario_lines(self.batch, "pause-threads")
        self.assertIn("creator in host=1", lines)
        self.assertIn("while handled|pumping moved=0|busy moved=1", lines,
                      "the thread that pumps messages stands still, the one that never does runs on")
        self.assertIn("after handling|pumping moved=1", lines)

    def test_ten_threads_failing_at_once_are_handled_one_at_a_time_each_once(self):
        exceptions = self.scenario_exceptions(self.batch, "ten-threads")
        self.assertEqual(len(exceptions), 10)
        self.assertEqual(len({handled["thread"] for handled in exceptions}), 10)
        self.assertTrue(self.batch.has("ten threads ended|overlaps=0"))

    def test_eabort_and_the_edbediterror_filter_report_nothing(self):
        for scenario in ("worker-eabort", "filtered"):
            with self.subTest(scenario=scenario):
                self.assertEqual(self.scenario_exceptions(self.batch, scenario), [])
        if "main-eabort" in self.separate_runs:
            run = self.results["main-eabort"]
            self.assertEqual((run.exit_code, run.exceptions), (1, []))

    def test_a_failing_handler_is_swallowed(self):
        exceptions = self.scenario_exceptions(self.batch, "throwing-handler")
        self.assertEqual(len(exceptions), 1)
        self.assertIn(exceptions[0].phases, AFTER_MAIN_PHASE)

    def test_a_handler_that_faults_gives_up_that_handling_and_the_next_exception_is_handled(self):
        exceptions = self.scenario_exceptions(self.batch, "faulting-handler")
        self.assertEqual([handled["class"] for handled in exceptions], ["logic_error", self.fault()[0]])
        self.assertIn(exceptions[1].phases, AFTER_MAIN_PHASE)
        self.assertEqual(exceptions[1].actions, [CONTINUE] + SAVED)

    def test_an_exception_caught_on_the_handling_thread_is_reported_after_the_one_being_handled(self):
        lines = self.scenario_lines(self.batch, "caught-on-handling-thread")
        exceptions = parse_log(lines)[0]
        self.assertEqual([handled["class"] for handled in exceptions], ["logic_error", "runtime_error"])
        late = exceptions[1]
        self.assertEqual((late["message"], int(late["source"]), late["canContinue"]),
                         ("a window of the crash reporter failed.", 0, "1"))
        self.assertIn("HandleExceptionThread", late["thread"])
        self.assertIn(late.phases, AFTER_MAIN_PHASE)
        # The first handling ran to its end before the late report began.
        caught = lines.index("caught on the handling thread")
        late_start = [i for i, line in enumerate(lines) if line.startswith("exception|")][1]
        self.assertIn(exceptions[0].phases, AFTER_MAIN_PHASE)
        self.assertTrue({"phase=3", "phase=4"} & set(lines[caught:late_start]), lines)
        self.assertIn("late report handled=1", lines)

    def test_a_call_through_a_null_pointer_shows_its_caller_and_a_stack_crc_of_its_own(self):
        lines = self.scenario_lines(self.batch, "null-call")
        stack = [line[len("stack|"):] for line in lines if line.startswith("stack|")]
        self.assertRegex(stack[0], r"^0+ ", stack)
        self.assertIn("CallThroughNull()", stack[1])
        self.assertIn("CallingNullThread", stack[2])
        crc = re.findall(r"\$([0-9a-f]{8})", next(line for line in lines if line.startswith("crc|")))
        # The crashed thread's stack crc tells this null call from others.
        self.assertEqual(len(crc), 3)
        self.assertNotEqual(crc[1], "00000000")

    def test_a_fault_in_a_window_procedure_is_reported_under_the_message_that_was_sent(self):
        if "window-procedure-fault" not in self.batch_scenarios:
            self.skipTest("window-procedure-fault runs in the 64-bit variant only")
        lines = self.scenario_lines(self.batch, "window-procedure-fault")
        self.assertEqual([handled["class"] for handled in parse_log(lines)[0]], [self.fault()[0]])
        stack = [line[len("stack|"):] for line in lines if line.startswith("stack|")]
        self.assertIn("FaultingWindowProcedure", stack[0] if stack else "", stack)
        sender = [index for index, line in enumerate(stack) if "WindowProcedureThread" in line]
        self.assertTrue(sender and any("SendMessageW" in line for line in stack[1:sender[0]]), stack)
        self.assertNotIn("after the faulting message", lines)
        self.assertIn("thread ended|exitCode=ffffffff", lines)

    def test_a_filter_the_program_sets_runs_first_and_the_fault_is_still_reported(self):
        lines = self.scenario_lines(self.batch, "own-filter")
        cls, code = self.fault()
        self.assertIn("program filter|code=" + code, lines)
        exceptions = parse_log(lines)[0]
        self.assertEqual([handled["class"] for handled in exceptions], [cls])
        self.assertLess(lines.index("program filter|code=" + code), lines.index(next(
            line for line in lines if line.startswith("exception|"))))
        self.assertIn("thread ended|exitCode=ffffffff", lines)
        self.assertIn("own filter given back=1", lines)

    def test_a_report_plugin_that_faults_leaves_the_report_partial_and_the_program_goes_on(self):
        exceptions = self.scenario_exceptions(self.batch, "faulting-plugin")
        self.assertEqual([handled["class"] for handled in exceptions], ["logic_error"])
        self.assertEqual(exceptions[0].actions, [CONTINUE] + SAVED)
        self.assertIn("after the faulting plugin", self.scenario_lines(self.batch, "faulting-plugin"))

    def test_while_the_loader_lock_is_held_the_exception_is_handled_on_its_own_thread(self):
        exceptions = self.scenario_exceptions(self.batch, "loader-lock")
        self.assertEqual(len(exceptions), 1)
        self.assertEqual((exceptions[0]["class"], exceptions[0]["onCrashedThread"]), ("runtime_error", "1"))
        self.assertIn(exceptions[0].phases, AFTER_MAIN_PHASE)
        index = self.batch.lines.index("scenario loader-lock")
        self.assertIn("library loaded", self.batch.lines[index:index + 10])
        worker = self.scenario_exceptions(self.batch, "worker-throw")[0]
        self.assertEqual(worker["onCrashedThread"], "0", "otherwise the handling thread handles it")

    def test_a_caught_exception_reaches_the_hidden_handlers(self):
        self.assertEqual(len(self.batch.hidden), 1)
        hidden = self.batch.hidden[0]
        self.assertEqual((hidden["class"], hidden["message"], int(hidden["source"]), hidden["type"]),
                         ("runtime_error", "caught by the program.", HIDDEN, "2"))
        self.assertEqual(self.scenario_exceptions(self.batch, "hidden"), [])
        # Its report shows the throwing function, whose frame the handler had already left.
        stack = [line for line in self.scenario_lines(self.batch, "hidden") if line.startswith("stack|")]
        named = [name for line in stack for name in ("ThrowForTheProgramToCatch", "Run")
                 if re.search(rf"\b{name}\b", line)]
        self.assertEqual(named[:2], ["ThrowForTheProgramToCatch", "Run"], "\n".join(stack))

    def test_a_thread_named_with_set_thread_description_is_named_in_the_registry(self):
        exceptions = self.scenario_exceptions(self.batch, "named-worker")
        self.assertEqual(len(exceptions), 1)
        self.assertRegex(exceptions[0]["thread"], r"^downloader \(\$[0-9a-f]+\)$")

    def test_synchronised_handlers_run_on_a_pumping_main_thread_and_fall_back_when_it_blocks(self):
        start = self.batch.lines.index("scenario sync-pumping")
        end = self.batch.lines.index("scenario done sync-pumping")
        self.assertIn("synchronised|onMainThread=1", self.batch.lines[start:end])
        start = self.batch.lines.index("scenario sync-blocked")
        end = self.batch.lines.index("scenario done sync-blocked")
        self.assertEqual([line for line in self.batch.lines[start:end] if "onMainThread" in line],
                         ["always|onMainThread=0"], "stTrySyncCallOnSuccess handlers are skipped")

    def test_the_header_is_calibrated_to_cover_all_code(self):
        line = next(line for line in self.batch.lines if line.startswith("code sections="))
        fields = dict(part.split("=") for part in line.split("|"))
        self.assertGreaterEqual(int(fields["code sections"]), 1)
        self.assertEqual(fields["covered"], fields["code sections"])
        self.assertEqual(fields["as recorded"], "1")

    def test_a_main_thread_that_stops_handling_messages_is_reported_frozen_and_goes_on(self):
        run = self.separate("freeze")
        self.assertEqual(run.exit_code, 0, run.lines[-5:])
        freezing = run.lines.index("freezing")
        self.assertEqual(parse_log(run.lines[:freezing])[0], [], "no freeze while the main thread handles messages")
        frozen = parse_log(run.lines[freezing:])[0]
        self.assertGreaterEqual(len(frozen), 1, run.lines)
        report = frozen[0]
        self.assertEqual((report["class"], report["message"]), ("EFrozen", "The application seems to be frozen."))
        self.assertEqual((int(report["source"]), report["type"], report["canContinue"], report["mainThread"]),
                         (ANTI_FREEZE, "1", "1", "1"))
        self.assertEqual(report.actions, [CONTINUE] + SAVED)
        self.assertTrue(run.has("end of main"))

    def test_the_box_of_a_freeze_closes_by_itself_once_the_program_answers_again(self):
        run, seen = self.separate("box")[3]
        self.assertIn("gone|by itself", seen, seen)
        self.assertEqual(run.exit_code, 0, run.lines[-5:])
        frozen = parse_log(run.lines[run.lines.index("freezing"):])[0]
        self.assertGreaterEqual(len(frozen), 1, run.lines)
        self.assertEqual(frozen[0]["class"], "EFrozen")
        # It closed without a click while the program ran on after the thaw.
        self.assertIn("box gone after the thaw=1", run.lines)
        self.assertTrue(run.has("end of main"))

    def test_restart_ends_with_exit_code_2_and_the_new_instance_runs_after_the_old_one(self):
        run = self.separate("restart")
        self.assertEqual(run.exit_code, 2)
        self.assertEqual(len(run.exceptions), 1)
        self.assertEqual(run.exceptions[0].actions, [RESTART] + SAVED)
        self.assertEqual(run.lines.count("started|activeBeforeMain=1"), 2)
        self.assertLess(run.lines.index("action=12"), run.lines.index("restarted instance runs"))

    def test_the_exception_box_carries_out_what_a_person_clicks(self):
        (closed, closed_box), (continued, continued_box), *_ = self.separate("box")
        # The main thread's fault cannot continue: its continue button stands disabled, and a
        # click on close ends the program with exit code 1 after the automatic save.
        self.assertIn("button|close application|enabled", closed_box)
        self.assertIn("button|continue application|disabled", closed_box)
        self.assertEqual(closed.exit_code, 1, closed.lines[-5:])
        self.assertEqual(len(closed.exceptions), 1)
        self.assertEqual(closed.exceptions[0].actions, [CLOSE] + SAVED)
        self.assertFalse(closed.has("end of main"))
        # A worker's fault: continue lets the program go on, the thread ended.
        self.assertIn("button|continue application|enabled", continued_box)
        self.assertEqual(continued.exit_code, 0, continued.lines[-5:])
        self.assertTrue(continued.has("end of main"))
        self.assertEqual(len(continued.exceptions), 1)
        self.assertEqual(continued.exceptions[0].actions, [CONTINUE] + SAVED)

    def test_f1_in_the_box_asks_for_help_and_restart_starts_the_program_anew(self):
        run, seen = self.separate("box")[4]
        self.assertIn("key|F1", seen)
        self.assertIn("button|restart application|enabled", seen)
        self.assertEqual(run.exit_code, 2, run.lines[-5:])
        self.assertEqual(len(run.exceptions), 1)
        self.assertEqual(run.exceptions[0].actions, [HELP, RESTART] + SAVED)
        self.assertEqual(run.lines.count("started|activeBeforeMain=1"), 2)
        self.assertLess(run.lines.index("action=12"), run.lines.index("restarted instance runs"))

    def test_each_show_setting_shows_its_box(self):
        (simple, simple_box), (detailed, detailed_box), (assisted, assisted_box) = self.separate("box")[5:8]
        # The class filter's simple box, titled with the program's name: its one button lets the
        # worker's program go on.
        self.assertEqual(simple_box[0], "box|crash_host_box")
        self.assertEqual([line for line in simple_box if line.startswith("button|")], ["button|&OK|enabled"])
        # The detail box offers the report besides OK; shown, it stands in the full box.
        buttons = [line for line in detailed_box if line.startswith("button|")]
        self.assertEqual(buttons[:2], ["button|&Details|enabled", "button|&OK|enabled"], detailed_box)
        self.assertIn("button|continue application|enabled", buttons[2:])
        # No assistant of that name: the full box instead.
        self.assertIn("button|send bug report|enabled", assisted_box)
        for run in (simple, detailed, assisted):
            self.assertEqual(run.exit_code, 0, run.lines[-5:])
            self.assertTrue(run.has("end of main"))
        # The filter that shows the simple box calls no handlers.
        self.assertEqual(simple.exceptions, [])
        for run in (detailed, assisted):
            self.assertEqual(len(run.exceptions), 1)
            self.assertEqual(run.exceptions[0].actions[-3:], [CONTINUE] + SAVED)

    def test_a_program_built_with_the_crash_reporter_carries_the_box_images(self):
        lines = self.scenario_lines(self.batch, "images")
        sizes = dict(line.split("|")[1:] for line in lines if line.startswith("image|"))
        # 40 bytes of header, then 32-bit pixels: 16 × 16 for the buttons, 32 × 32 for the icons.
        expected = {name: str(40 + 16 * 16 * 4) for name in
                    ("QRXSEND", "QRXSAVE", "QRXPRINT", "QRXSHOW", "QRXCONTINUE", "QRXRESTART", "QRXCLOSE",
                     "QRXCANTCONTINUE")}
        expected.update({"QRXBIG": str(40 + 32 * 32 * 4), "QRXSENDBIG": str(40 + 32 * 32 * 4)})
        self.assertEqual(sizes, expected)

    def test_another_program_reads_the_details_views_tabs_and_rows(self):
        _, _, (saved, seen), *_ = self.separate("box")
        tabs = [line.split("|")[1:] for line in seen if line.startswith("tab|")]
        self.assertEqual(tabs[0], ["general", "*"], seen)
        self.assertTrue(["call stack"] in tabs or ["call stacks"] in tabs, tabs)
        self.assertIn(["cpu regs"], tabs)
        rows = [line.split("|")[1:] for line in seen if line.startswith("row|")]
        self.assertIn(["exception class", self.fault()[0]], rows)
        self.assertIn(["exception number", "1"], rows)

    def test_the_save_button_asks_for_contact_and_details_then_where_and_writes_the_complete_report(self):
        _, _, (saved, saved_box), *_ = self.separate("box")
        self.assertIn("button|save bug report|enabled", saved_box)
        self.assertEqual([line for line in saved_box if line.startswith("next|")],
                         ["next|Save Assistant", "next|Save Assistant"], saved_box)
        self.assertTrue(any(line.startswith("dialog|save bug report|") for line in saved_box), saved_box)
        # After the dialog the box takes input again: close ends the program.
        self.assertEqual(saved.exit_code, 1, saved.lines[-5:])
        report = self.saved_report().read_bytes().decode("utf-8-sig", errors="replace")
        self.assertIn(self.fault()[0], report)
        self.assertRegex(report, r"callstack crc +: \$[0-9a-f]{8}, \$[0-9a-f]{8}, \$[0-9a-f]{8}")
        self.assertNotIn("will be calculated soon", report)
        self.assertRegex(report, r"contact name +: Ann Lee")
        self.assertRegex(report, r"contact email +: ann@example.com")
        self.assertRegex(report, r"error details[^\n]*\n(.*\n)*?Saving the order\r?\n\s*twice")

    def test_c_programs_carry_it_without_a_call_and_their_own_settings_count(self):
        fault, no_fault, disabled = self.separate("c-hosts")
        self.assertEqual(fault[0], 1)
        self.assertEqual(no_fault, (0, "no fault\r\n"))
        self.assertNotIn(disabled[0], (0, 1, 2), "with Enabled = False the crash reporter stays out")


if __name__ == "__main__":
    unittest.main()
