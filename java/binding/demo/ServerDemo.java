import io.vorn.natives.ClockAction;
import io.vorn.natives.EnergyReport;
import io.vorn.natives.NativeLibraries;
import io.vorn.natives.Quorvane;
import io.vorn.natives.TickResult;
import io.vorn.natives.TrollType;
import io.vorn.natives.Vellicor;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Locale;
import java.util.Optional;
import java.util.function.Supplier;

/**
 * What a server plugin does with the two libraries, through the Java binding,
 * with the time each step takes: the block database, block edits, an energy
 * network over a few ticks, the chat filter, the redstone clock guard, the
 * status message and the staff troll lines.
 * Usage: java -cp vellicor-quorvane.jar:. ServerDemo [world.db]
 */
public final class ServerDemo {
    private static final PrintStream OUT = new PrintStream(new FileOutputStream(FileDescriptor.out), true,
            StandardCharsets.UTF_8);

    private static <T> T timed(String what, Supplier<T> step, java.util.function.Function<T, String> describe) {
        long t0 = System.nanoTime();
        T result = step.get();
        double ms = (System.nanoTime() - t0) / 1e6;
        OUT.printf(Locale.ROOT, "  [%8.2f ms] %s%n", ms, describe.apply(result));
        return result;
    }

    interface IoStep<T> {
        T run() throws IOException;
    }

    private static <T> Supplier<T> io(IoStep<T> step) {
        return () -> {
            try {
                return step.run();
            } catch (IOException e) {
                throw new java.io.UncheckedIOException(e);
            }
        };
    }

    private static String n(long v) {
        return String.format(Locale.ROOT, "%,d", v);
    }

    private static final String[] WORLDS = {"world", "world_nether", "world_the_end"};
    private static final int[] WORLD_BLOCKS = {25_000, 15_000, 10_000};
    private static final String[] MACHINES = {"vorn:generador_solar", "vorn:cable_cobre", "vorn:bateria",
        "vorn:horno_electrico", "vorn:triturador", "vorn:bomba_agua"};

    public static void main(String[] args) throws IOException {
        long start = System.nanoTime();
        Path db = Path.of(args.length > 0 ? args[0] : "demo-world.db").toAbsolutePath();
        if (db.getParent() != null) {
            Files.createDirectories(db.getParent());
        }

        OUT.println("== Native libraries (binding back-end: " + NativeLibraries.backend() + ", Java "
                + Runtime.version() + ")");
        timed("load", () -> NativeLibraries.vellicorLibrary(), p -> "libvellicor_ffi " + p);
        timed("load", () -> NativeLibraries.quorvaneLibrary(), p -> "libquorvane_ffi " + p);

        OUT.println("\n== Block database " + db);
        boolean fresh = !Files.exists(db);
        if (fresh) {
            timed("load", io(() -> Vellicor.loadDatabase(db)), rows -> "new database created (" + rows + " rows)");
            timed("put", () -> {
                long placed = 0;
                for (int w = 0; w < WORLDS.length; w++) {
                    for (int i = 0; i < WORLD_BLOCKS[w]; i++) {
                        int x = i % 250 - 125, z = i / 250 - 50, y = 40 + (i * 7) % 30;
                        String id = MACHINES[(i + w) % MACHINES.length];
                        Vellicor.putBlock(WORLDS[w], x, y, z, id,
                                "{\"energia\":" + (i % 1000) + ",\"dueño\":\"Ñandú\"}");
                        placed++;
                    }
                }
                return placed;
            }, placed -> "first run: placed " + n(placed) + " demo machines over " + WORLDS.length + " worlds");
            timed("save", io(() -> Vellicor.saveDatabase(db)), rows -> "saved " + n(rows) + " blocks");
        }
        timed("load", io(() -> Vellicor.loadDatabase(db)), rows -> "loaded " + n(rows) + " rows");
        OUT.println("  blocks in memory: " + n(Vellicor.totalBlockCount()) + ", waiting for the next save: "
                + n(Vellicor.dirtyBlockCount()));

        OUT.println("\n== Players building and breaking");
        timed("put", () -> {
            for (int i = 0; i < 1_000; i++) {
                Vellicor.putBlock("world", 300 + i % 10, 64 + i / 100, 300 + (i / 10) % 10, "vorn:cable_cobre",
                        "{\"colocado_por\":\"Nube42\"}");
            }
            return 1_000;
        }, k -> "placed " + n(k) + " blocks");
        timed("remove", () -> {
            int removed = 0;
            for (int i = 0; i < 1_000; i += 2) {
                removed += Vellicor.removeBlock("world", 300 + i % 10, 64 + i / 100, 300 + (i / 10) % 10) ? 1 : 0;
            }
            return removed;
        }, k -> "broke " + n(k) + " of them");
        Vellicor.putBlock("world", 0, 64, 0, "vorn:cartel", "Bienvenidos a Ñandú §a✔ 😀");
        timed("get", () -> Vellicor.blockData("world", 0, 64, 0), d -> "sign at 0 64 0 reads: " + d.orElse("-"));
        OUT.println("  blocks in memory: " + n(Vellicor.totalBlockCount()) + ", waiting for the next save: "
                + n(Vellicor.dirtyBlockCount()));

        OUT.println("\n== Energy network");
        energy();

        OUT.println("\n== Chat filter");
        String[] chat = {
            "hola a todos, ¿alguien tiene hierro?",
            "PÜTA XRAY gratis en mi tienda",
            "Ñandú dupea diamantes detrás del spawn",
            "\u212AILLAURA (con signo Kelvin) en venta",
            "§aVendo §lespadas§r baratas 😀",
            "ΣΊΣΥΦΟΣ dice: buena partida",
            "quien quiere HaCkS para el pvp",
            "x-r-a-y separado pasa el filtro",
        };
        for (String line : chat) {
            Optional<String> word = Quorvane.blockedWord(line);
            OUT.printf("  %-9s %s%n", word.map(w -> "BLOCKED").orElse("ok"), line + word.map(w -> "   <- \"" + w + "\"").orElse(""));
        }
        String[] traffic = new String[100_000];
        for (int i = 0; i < traffic.length; i++) {
            traffic[i] = chat[i % chat.length] + " #" + i;
        }
        long c0 = System.nanoTime();
        long blocked = 0;
        for (String line : traffic) {
            blocked += Quorvane.blockedWord(line).isPresent() ? 1 : 0;
        }
        double chatMs = (System.nanoTime() - c0) / 1e6;
        OUT.printf(Locale.ROOT, "  [%8.2f ms] checked %s chat lines (%.0f ns each, JIT warm-up included), blocked %s%n",
                chatMs, n(traffic.length), chatMs * 1e6 / traffic.length, n(blocked));

        OUT.println("\n== Redstone clock at 120 65 -40");
        ClockAction last = null;
        int runStart = 1;
        for (int event = 1; event <= 45; event++) {
            ClockAction action = Quorvane.evaluateClock(120, 65, -40, true, false);
            if (action != last) {
                if (last != null) {
                    OUT.println("  events " + runStart + "-" + (event - 1) + ": " + last);
                }
                last = action;
                runStart = event;
            }
            if (action == ClockAction.HALT) {
                OUT.println("  event " + event + ": HALT -> the plugin stops this clock for good");
                break;
            }
        }

        OUT.println("\n== Status message for the staff Discord channel");
        Runtime rt = Runtime.getRuntime();
        long usedMb = (rt.totalMemory() - rt.freeMemory()) >> 20;
        String status = timed("status", () -> Quorvane.statusMessage(usedMb, rt.maxMemory() >> 20, 100, 19.96, 19.71, 18.4),
                s -> "rendered " + s.length() + " characters");
        OUT.println(status.indent(4).stripTrailing());

        OUT.println("\n== Staff troll feedback for player Nube42");
        for (TrollType type : TrollType.values()) {
            OUT.println("  " + Quorvane.trollLine(type, "Nube42"));
        }

        OUT.println("\n== Saving");
        timed("save", io(() -> Vellicor.saveDatabase(db)), rows -> "saved " + n(rows) + " changed blocks to " + db.getFileName());
        OUT.printf(Locale.ROOT, "%ndone in %.0f ms%n", (System.nanoTime() - start) / 1e6);
    }

    private static void energy() {
        try {
            Vellicor.energyNodeCount();
        } catch (LinkageError e) {
            OUT.println("  this libvellicor_ffi has no energy exports; ticking the machines only");
            TickResult t = Vellicor.executeTickCycle();
            OUT.println("  tick " + t.tickIndex() + ": " + n(t.machinesTicked()) + " machines ticked");
            return;
        }
        for (int i = 0; i < 3; i++) {
            Vellicor.setGenerator(10 + i, 64, 10, 40);
        }
        Vellicor.setCapacitor(14, 64, 10, 500, 100);
        for (int i = 0; i < 4; i++) {
            Vellicor.setConsumer(10 + i, 64, 12, 25);
        }
        OUT.println("  3 solar generators x 40, 1 battery (500, holding 100), 4 furnaces x 25");
        OUT.printf("%15s %4s  %9s  %6s  %9s  %7s  %10s  %6s  %5s  %9s%n", "", "tick", "generated", "demand",
                "delivered", "charged", "discharged", "wasted", "unmet", "machines");
        for (int tick = 0; tick < 6; tick++) {
            if (tick == 3) {
                Vellicor.setConsumer(15, 64, 12, 150);
                OUT.println("  + a crusher needing 150 joins the network");
            }
            long t0 = System.nanoTime();
            TickResult t = Vellicor.executeTickCycle();
            double ms = (System.nanoTime() - t0) / 1e6;
            EnergyReport r = Vellicor.lastEnergyReport();
            OUT.printf(Locale.ROOT, "  [%8.2f ms] %4d  %9d  %6d  %9d  %7d  %10d  %6d  %5d  %9s%n", ms, t.tickIndex(),
                    r.generatedEnergy(), r.totalDemand(), r.deliveredEnergy(), r.chargedEnergy(),
                    r.dischargedEnergy(), r.wastedEnergy(), r.unmetDemand(), n(t.machinesTicked()));
        }
        Vellicor.energyNode(14, 64, 10).ifPresent(b -> OUT.println("  battery now holds " + b.stored() + " of " + b.amount()));
    }
}
