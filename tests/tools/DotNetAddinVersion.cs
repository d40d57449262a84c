// Assembly attributes that the compiler writes into the version resource:
// AssemblyTitle as FileDescription, AssemblyProduct as ProductName and
// AssemblyInformationalVersion as ProductVersion.
using System.Reflection;

[assembly: AssemblyTitle("Cog tools for Inventor")]
[assembly: AssemblyProduct("Cog Suite")]
[assembly: AssemblyVersion("4.5.6.7")]
[assembly: AssemblyInformationalVersion("4.5.6-beta")]
