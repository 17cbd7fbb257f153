package io.vorn.natives;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The Java native declarations against the public headers, read here on
 * their own: every export has exactly one native method whose parameters and
 * result carry what the C declaration does, and there is no other. Fails when
 * a header changes and the generated declarations were not made from it.
 */
class DeclarationsTest {
    private static final Pattern EXPORT = Pattern.compile(
            "[A-Z]+_API\\s+([^;(]*?)\\s*\\b(\\w+)\\s*\\(([^)]*)\\)\\s*[A-Z]+_NOEXCEPT\\s*;");

    /** What the Java side must declare for one C declaration, in descriptor-like form. */
    private static String expected(String ret, String params) {
        StringBuilder java = new StringBuilder("(");
        boolean outs = false;
        String[] list = params.isBlank() || params.strip().equals("void") ? new String[0] : params.split(",");
        for (int i = 0; i < list.length; i++) {
            String p = list[i].replace("*", " * ").replaceAll("\\s+", " ").strip();
            if (p.matches("const char \\* path")) {
                java.append("byte[],");
            } else if (p.matches("const char \\* \\w+")) {
                java.append("String,");
            } else if (p.matches("const int32_t \\* \\w+") && i + 1 < list.length
                    && list[i + 1].strip().startsWith("size_t")) {
                java.append("int[],");
                i++;
            } else if (p.matches("\\w+ \\* \\w+")) {
                outs = true;
            } else if (p.matches("(int32_t|uint32_t|int|uint8_t) \\w+")) {
                java.append("int,");
            } else if (p.matches("(int64_t|uint64_t) \\w+")) {
                java.append("long,");
            } else if (p.matches("double \\w+")) {
                java.append("double,");
            } else {
                throw new AssertionError("unexpected parameter " + p);
            }
        }
        String r = ret.replaceAll("\\s+", " ").strip();
        boolean struct = r.matches("[A-Z]\\w+");
        if (outs || struct) {
            java.append("long[],");
        }
        String javaRet = r.endsWith("*") ? "String"
                : struct || r.equals("void") ? "void"
                : r.matches("int32_t|uint32_t|int|uint8_t") ? "int"
                : r.matches("int64_t|uint64_t") ? "long"
                : r.equals("double") ? "double" : "?" + r;
        return java.toString().replaceAll(",$", "") + ")" + javaRet;
    }

    private static String declared(Method m) {
        return Arrays.stream(m.getParameterTypes()).map(Class::getSimpleName).collect(Collectors.joining(",", "(", ")"))
                + m.getReturnType().getSimpleName();
    }

    @ParameterizedTest
    @CsvSource({"test.vellicor.header, io.vorn.natives.VellicorNative",
                "test.quorvane.header, io.vorn.natives.QuorvaneNative"})
    void everyExportHasItsNativeMethodAndNoOther(String headerProperty, String className) throws Exception {
        String header = Files.readString(Path.of(System.getProperty(headerProperty)))
                .replaceAll("(?s)/\\*.*?\\*/", " ").replaceAll("//[^\n]*", " ");
        Map<String, String> fromHeader = new TreeMap<>();
        Matcher m = EXPORT.matcher(header);
        while (m.find()) {
            if (!m.group(2).endsWith("_free_string")) { // the glue releases every string itself
                fromHeader.put(m.group(2), expected(m.group(1), m.group(3)));
            }
        }
        assertTrue(fromHeader.size() >= 5, "the header was read: " + fromHeader);
        Map<String, String> fromJava = new TreeMap<>();
        List<String> notNative = new ArrayList<>();
        // A method taking a string is a Java method passing each string's
        // length on to its native twin, <name>0; any other is native itself.
        Class<?> type = Class.forName(className);
        for (Method method : type.getDeclaredMethods()) {
            boolean isNative = Modifier.isNative(method.getModifiers());
            if (!Modifier.isStatic(method.getModifiers())) {
                notNative.add(method.getName());
            } else if (!isNative) {
                boolean twin = Arrays.stream(type.getDeclaredMethods()).anyMatch(
                        n -> n.getName().equals(method.getName() + "0") && Modifier.isNative(n.getModifiers()));
                if (twin) {
                    fromJava.put(method.getName(), declared(method));
                } else {
                    notNative.add(method.getName());
                }
            } else if (!method.getName().endsWith("0")) {
                fromJava.put(method.getName(), declared(method));
            }
        }
        assertEquals(List.of(), notNative);
        assertEquals(fromHeader, fromJava);
    }
}
