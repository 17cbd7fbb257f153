package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.api.Test;

/**
 * The library's JNI-only functions reached through the binding, and the
 * records' unsigned amounts as text.
 */
class JniFunctionsAndRecordsTest {
    // base, demand, supply, volume with bounds 0.5-2.0, weight 0.01, cap 1.5, global 1.0
    @ParameterizedTest
    @CsvSource({
        "100, 0, 1, 0, 90.0",        // ratio 0: factor 0.9
        "100, 10, 1, 0, 155.0",      // ratio 10: factor 1.55
        "100, 10, 1, 30, 200.0",     // clamped to the upper bound
        "100, 3, 0, -5, 127.58",     // supply below 1, negative volume
        "0.001, 0, 1, 0, 0.01",      // floors at 0.01
        "100, NaN, NaN, 0, 90.0",    // NaN demand and supply count as 0 and 1
    })
    void marketPriceMatchesTheEngine(double base, double demand, double supply, long volume, double expected) {
        assertEquals(Double.doubleToLongBits(expected), Double.doubleToLongBits(
                Vellicor.marketPrice(base, demand, supply, 0.5, 2.0, 0.01, 1.5, 1.0, volume)));
    }

    @Test
    void jniInterfaceVersion() {
        assertEquals(1, Vellicor.jniAbiVersion());
    }

    @Test
    void recordsPrintUnsignedAmountsUnsigned() {
        long max = -1L;
        assertEquals("TickResult[tickIndex=18446744073709551615, machinesTicked=9223372036854775808]",
                new TickResult(max, Long.MIN_VALUE).toString());
        assertEquals("EnergyNode[CAPACITOR, amount=18446744073709551615, stored=18446744073709551614]",
                new EnergyNode(EnergyNodeKind.CAPACITOR, max, max - 1).toString());
        assertEquals("EnergyReport[generated=18446744073709551615, demand=1, delivered=2, charged=3, "
                + "discharged=4, wasted=5, unmet=9223372036854775808]",
                new EnergyReport(max, 1, 2, 3, 4, 5, Long.MIN_VALUE).toString());
    }
}
