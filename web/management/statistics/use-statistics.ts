// View hooks over the statistics: each asks its query when mounted (and when its id changes).
// A failure shows an error toast and is kept as `errorMessage`; answers for an unmounted view are dropped.
import { useEffect, useState } from 'react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { getErrorMessage } from '@/model/errors';
import { toast } from '@/shell/toast';
import {
  getAllBoatsStatistics,
  getAllRowersStatistics,
  getBoatStatistics,
  getClubStatistics,
  getRowerStatistics,
  type BoatStatisticsRow,
  type ClubStatistics,
  type RowerStatisticsResult,
  type RowerStatisticsRow,
} from './statistics';

interface QueryState<T> {
  data: T | undefined;
  errorMessage: string | null;
}

/** Runs `query` on mount and whenever `key` changes; keeps the last answer when a later one fails. */
function useStatisticsQuery<T>(query: () => Promise<T>, key: unknown): QueryState<T> {
  const [state, setState] = useState<QueryState<T>>({ data: undefined, errorMessage: null });
  useEffect(() => {
    let shown = true;
    query().then(
      (data) => shown && setState({ data, errorMessage: null }),
      (failure) => {
        if (!shown) return;
        const message = getErrorMessage(failure);
        toast.error(message);
        setState((s) => ({ data: s.data, errorMessage: message }));
      },
    );
    return () => {
      shown = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `key` says when to ask again; each render makes a new `query`
  }, [key]);
  return state;
}

/** The club figures, zeros until the answer; `errorMessage` says when the figures could not be read. */
export function useClubStatistics(): ClubStatistics & { errorMessage: string | null } {
  const { data, errorMessage } = useStatisticsQuery(getClubStatistics, null);
  return { count: data?.count ?? 0, totalDuration: data?.totalDuration ?? 0, errorMessage };
}

export const useBoatStatisticsState = (boatId: string) => useStatisticsQuery(() => getBoatStatistics(boatId), boatId);
export const useBoatStatistics = (boatId: string): ClubStatistics | undefined => useBoatStatisticsState(boatId).data;

export const useRowerStatisticsState = (rowerId: string) =>
  useStatisticsQuery(() => getRowerStatistics(rowerId), rowerId);
export const useRowerStatistics = (rowerId: string): RowerStatisticsResult | undefined =>
  useRowerStatisticsState(rowerId).data;

/** Ids replaced by the names of the club's non-archived items; an unknown id or an empty name keeps the id. */
function namesInPlaceOfIds<K extends string, R extends Record<K, string>>(
  rows: R[],
  key: K,
  items: ReadonlyArray<{ id: string; name: string }>,
): R[] {
  const names = new Map<string, string>();
  for (const item of items) if (!names.has(item.id)) names.set(item.id, item.name);
  return rows.map((row) => ({ ...row, [key]: names.get(row[key]) || row[key] }));
}

const allRowersWithNames = async () =>
  namesInPlaceOfIds(await getAllRowersStatistics(), 'rowerId', useClubOverviewStore.getState().getAllRowers());
const allBoatsWithNames = async () =>
  namesInPlaceOfIds(await getAllBoatsStatistics(), 'boatId', useClubOverviewStore.getState().getAllBoats());

export const useAllRowersStatisticsState = (): QueryState<RowerStatisticsRow[]> =>
  useStatisticsQuery(allRowersWithNames, null);
export const useAllRowersStatistics = () => useAllRowersStatisticsState().data;

export const useAllBoatsStatisticsState = (): QueryState<BoatStatisticsRow[]> =>
  useStatisticsQuery(allBoatsWithNames, null);
export const useAllBoatsStatistics = () => useAllBoatsStatisticsState().data;
