package io.vorn.natives.bench; public final class BindingBench { public static void main(String[] a) {} }
