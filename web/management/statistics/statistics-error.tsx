// What a statistics view shows when its figures could not be read, in place of zeros.
export function StatisticsError({ message }: { message: string }) {
  return (
    <div role="alert" className="text-center text-error-600">
      <p>Erreur lors du chargement des statistiques</p>
      <p>{message}</p>
    </div>
  );
}
