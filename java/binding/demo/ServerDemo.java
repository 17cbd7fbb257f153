public final class ServerDemo { public static void main(String[] a) {} }
