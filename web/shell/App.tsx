export default function App() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-amber-50 text-stone-800">
      <h1 className="text-3xl font-semibold">禾页</h1>
    </main>
  );
}
